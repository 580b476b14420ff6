/*
 * Drives the gate with a clock the tests move by hand and with chance they control, so every
 * outcome follows from plain synchronous taps. A question of three different digits is put in
 * words, the tapped keys are compared with it, and a match runs the stored action, which raises a
 * counter that the test reads. Delays pass only when a test advances the clock, so the pause after
 * a wrong answer and the idle limit are checked to the millisecond. Other tests end a question
 * without its action, switch the gate off, or leave it out altogether.
 */
#include "controls/gate/grown_ups_gate.h"
#include "core/catalogue/catalogue.h"
#include "games/random_source.h"
#include "platform/manual_clock.h"

#include <QFile>
#include <QSignalSpy>
#include <QtTest>
#include <memory>

// The grown-ups' gate's rules on the manual clock, with chance scripted or seeded.
class TestGrownUpsGate : public QObject {
    Q_OBJECT

    struct Gate {
        ManualClock clock;
        ScriptedRandom random;
        // Built from clock and random, so both must stay declared above it: members are
        // initialised in declaration order and destroyed in reverse.
        GrownUpsGate gate{{clock, random}};
        int runs = 0;
        QObject place;

        explicit Gate(const QString& language = "en") { gate.setup_text(texts(language)); }
        // The action captures this fixture, so it counts in runs of the very Gate that asked. The
        // place is the object the question belongs to; closing_runs_nothing shows that its
        // destruction closes the question.
        void ask() { gate.ask(&place, [this] { ++runs; }); }
        void tap(const QList<int>& digits)
        {
            for (int d : digits)
                gate.key(d)->click();
        }
        // Three digits that are not the answer, in order.
        QList<int> wrong() const
        {
            // Walks up from 1 and skips the answer's digits: an answer of 7, 2, 4 gives 1, 3, 5.
            // Three digits out of nine leave six others, so the loop ends before d passes 9.
            QList<int> out;
            for (int d = 1; out.size() < 3; ++d)
                if (!gate.answer().contains(d))
                    out << d;
            return out;
        }
    };

    static QDomDocument texts(const QString& language)
    {
        QFile f(QStringLiteral(PIB_DATA_DIR "/xml/language_") + language + ".xml");
        // A file that cannot be opened gives an empty document instead of an error, so a wrong
        // data path shows up as failed text comparisons.
        return f.open(QIODevice::ReadOnly) ? Catalogue::parse(f.readAll()) : QDomDocument();
    }

private slots:
    void the_right_answer_runs_the_action_once()
    {
        Gate g;
        // Each value is scaled by the number of digits left and cut to an index: 0.7 × 9 = 6.3
        // gives index 6, the digit 7; 0.15 × 8 = 1.2 gives index 1 of 1, 2, 3…, the digit 2; 0.3 ×
        // 7 = 2.1 gives index 2 of 1, 3, 4…, the digit 4.
        g.random.values = {0.7, 0.15, 0.3}; // 7 of 1-9, then 2 of the eight left, then 4 of the seven
        g.ask();
        QVERIFY(g.gate.shown());
        QCOMPARE(g.gate.answer(), (QList<int>{7, 2, 4}));
        QCOMPARE(g.gate.gate_words(), QString("seven, two, four"));
        QCOMPARE(g.gate.gate_question(), QString("Tap these numbers in order:"));
        QCOMPARE(g.runs, 0);

        QSignalSpy passed(&g.gate, &GrownUpsGate::passed);
        g.tap({7, 2});
        QCOMPARE(g.gate.entered(), 2);
        QCOMPARE(g.runs, 0);
        g.tap({4});
        QCOMPARE(g.runs, 1);
        QCOMPARE(passed.size(), 1);
        QVERIFY(!g.gate.shown());
        QVERIFY(!g.gate.waiting());
        // Its keys are off again: nothing runs twice.
        g.tap({7, 2, 4});
        QCOMPARE(g.runs, 1);
        // No timer may outlive the question: the idle limit has to be cancelled when the right
        // answer closes the gate.
        QCOMPARE(g.clock.pending(), 0);
    }

    void welsh_numbers_in_words()
    {
        Gate g("cy");
        g.random.values = {0.7, 0.15, 0.3};
        g.ask();
        QCOMPARE(g.gate.gate_words(), QString("saith, dau, pedwar"));
        QCOMPARE(g.gate.gate_title(), QString("Ar gyfer oedolion"));
        QCOMPARE(g.gate.close_name(), QString("Cau"));
        // A language change while it asks: the same question in the other language's words.
        g.gate.setup_text(texts("en"));
        QCOMPARE(g.gate.gate_words(), QString("seven, two, four"));
    }

    void a_wrong_answer_pauses_then_asks_anew()
    {
        Gate g;
        g.random.fallback = 0.5;
        g.ask();
        const QList<int> first = g.gate.answer();
        g.tap(g.wrong());
        QCOMPARE(g.runs, 0);
        QCOMPARE(g.gate.wrong_answers(), 1);
        QCOMPARE(g.gate.gate_notice(), QString("Not quite – try again."));
        QVERIFY(g.gate.shown());
        // During the pause the keys do nothing, the right answer included.
        g.tap(first);
        QCOMPARE(g.runs, 0);
        QCOMPARE(g.gate.entered(), 3);
        // Pins the pause from both sides: one millisecond short of it the old question still
        // stands, and the last millisecond replaces it.
        g.clock.advance(GrownUpsGate::WRONG_PAUSE_MS - 1);
        QCOMPARE(g.gate.answer(), first);
        g.clock.advance(1);
        // A new question, though chance drew the same digits again.
        QVERIFY(g.gate.answer() != first);
        QCOMPARE(g.gate.entered(), 0);
        QVERIFY(g.gate.gate_notice().isEmpty());
        // The old answer is now simply a wrong one, so it costs a second try and another pause
        // before the third question can be answered.
        g.tap(first);
        QCOMPARE(g.runs, 0);
        g.clock.advance(GrownUpsGate::WRONG_PAUSE_MS);
        g.tap(g.gate.answer());
        QCOMPARE(g.runs, 1);
    }

    void three_wrong_answers_close_it()
    {
        Gate g;
        g.random.fallback = 0.3;
        g.ask();
        // Each round answers wrongly and then lets the pause run out. After the last round the end
        // of the pause closes the gate instead of asking anew.
        for (int i = 1; i <= GrownUpsGate::TRIES; ++i) {
            g.tap(g.wrong());
            QCOMPARE(g.gate.wrong_answers(), i);
            QVERIFY(g.gate.shown()); // the notice is seen first
            g.clock.advance(GrownUpsGate::WRONG_PAUSE_MS);
        }
        QVERIFY(!g.gate.shown());
        QVERIFY(!g.gate.waiting());
        g.tap(g.gate.answer());
        QCOMPARE(g.runs, 0);
        // Asked again, it starts afresh with three tries.
        g.ask();
        QCOMPARE(g.gate.wrong_answers(), 0);
        g.tap(g.gate.answer());
        QCOMPARE(g.runs, 1);
    }

    void every_question_is_new()
    {
        ManualClock clock;
        SeededRandom random(20240601);
        GrownUpsGate gate({clock, random});
        QObject place;
        QList<int> last;
        // Questions are counted by their words. No setup_text() is called on this gate, so
        // gate_words() must tell questions apart even without a catalogue. There are 9 × 8 × 7 =
        // 504 ordered questions, and 400 even draws would reach about 276 of them, well above the
        // limit of 200.
        QSet<QString> seen;
        for (int i = 0; i < 400; ++i) {
            gate.ask(&place, [] {});
            const QList<int>& answer = gate.answer();
            QCOMPARE(answer.size(), 3);
            QCOMPARE(QSet<int>(answer.begin(), answer.end()).size(), 3);
            for (int d : answer)
                QVERIFY(d >= 1 && d <= 9);
            QVERIFY(answer != last);
            last = answer;
            seen.insert(gate.gate_words());
            gate.close();
        }
        // Chance reaches far: of 504 questions, most come up in 400 draws.
        QVERIFY2(seen.size() > 200, qPrintable(QString::number(seen.size())));
    }

    void closing_runs_nothing_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("close button") << "button";
        QTest::newRow("back key") << "back";
        QTest::newRow("a minute untouched") << "idle";
        QTest::newRow("the place goes") << "place";
        QTest::newRow("asked again") << "again";
    }
    void closing_runs_nothing()
    {
        QFETCH(QString, how);
        Gate g;
        // Held by pointer, unlike the fixture's own place, so that one of the cases can destroy it
        // while the question is open.
        auto place = std::make_unique<QObject>();
        int first = 0;
        g.gate.ask(place.get(), [&first] { ++first; });
        QCOMPARE(ModalBox::topmost(), &g.gate);
        const QList<int> answer = g.gate.answer();
        if (how == "button") {
            g.gate.close_btn()->click();
        } else if (how == "back") {
            ModalBox::topmost()->back_key();
        } else if (how == "idle") {
            g.tap({answer[0]});
            g.clock.advance(GrownUpsGate::IDLE_CLOSE_MS - 1);
            QVERIFY(g.gate.shown()); // a tap started the minute again
            g.clock.advance(1);
        } else if (how == "place") {
            place.reset();
        } else {
            // Counts in runs, not in first, so the check at the end can tell the replaced action
            // from the new one. Answering here closes the gate, as the shared checks below expect.
            g.ask(); // another place's action in its stead
            QVERIFY(g.gate.shown());
            g.tap(g.gate.answer());
            QCOMPARE(g.runs, 1);
        }
        QVERIFY(!g.gate.shown());
        QCOMPARE(ModalBox::topmost(), nullptr);
        // Taps the answer of the question that was closed: a late right answer must not bring its
        // action back.
        g.tap(answer);
        QCOMPARE(first, 0);
        QCOMPARE(g.clock.pending(), 0);
    }

    void switched_off_it_asks_nothing()
    {
        Gate g;
        g.gate.set_on(false);
        QSignalSpy shown(&g.gate, &ModalBox::shown_changed);
        g.ask();
        // With the gate off the action runs inside ask() itself, with no clock step or event loop
        // between.
        QCOMPARE(g.runs, 1);
        QVERIFY(!g.gate.shown());
        QCOMPARE(shown.size(), 0);
    }

    void without_a_gate_nothing_runs()
    {
        int runs = 0;
        QObject place;
        // A missing gate is not treated like one switched off: the action is dropped, so a place
        // that was never given a gate cannot open anything.
        ask_grown_up(nullptr, &place, [&runs] { ++runs; });
        QCOMPARE(runs, 0);
    }
};

// No window is needed, since the keys are clicked as objects; this main creates only a core
// application. The moc output is included below because the Q_OBJECT class lives in a .cpp file.
QTEST_GUILESS_MAIN(TestGrownUpsGate)
#include "test_grown_ups_gate.moc"
