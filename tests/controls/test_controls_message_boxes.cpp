/*
 * Checks the order in which message boxes store, signal and hide when they are answered. The
 * language box reports its choice while still shown and attached, whereas the simple and confirm
 * boxes hide first and report afterwards. Listeners run inside the click, so they see the box at
 * that very moment and may show it again or delete it. Language tests keep their settings in a
 * temporary directory, and the update box's arrow turns on a ManualClock.
 */
#include "controls/confirm_message_box.h"
#include "controls/language_box.h"
#include "controls/simple_message_box.h"
#include "controls/update_message_box.h"
#include "core/global_object.h"
#include "platform/manual_clock.h"
#include "support/scripted_monitor.h"

#include <QTemporaryDir>
#include <QtTest>
#include <memory>

// The four boxes driven as their owners drive them: show, click a button, hide.
class TestMessageBoxes : public QObject {
    Q_OBJECT

    struct Global {
        // Member order matters: the directory and the monitors are built before the global object
        // that uses them, and destroyed after it.
        QTemporaryDir dir;
        ScriptedMonitors monitors;
        GlobalObject global{monitors.factory()};
        Global() { global.init({dir.path(), "Android", QUrl(), QUrl()}); }
        // Reads through a KeyValueStore of its own on the same directory, so it checks what was
        // stored and not what the global object holds in memory.
        QString stored() const { return KeyValueStore(dir.path(), GlobalObject::SETTINGS_STORE).value("language"); }
    };

    // Every signal a box or button can send, counted together; detached() is left out, since
    // hiding a language box that was never shown still takes it off the display.
    struct Noise {
        // A QSignalSpy cannot be copied, so the list holds shared pointers to the spies.
        QList<std::shared_ptr<QSignalSpy>> spies;
        explicit Noise(QObject* box)
        {
            const QMetaObject* meta = box->metaObject();
            // Starting after QObject's own methods leaves out destroyed and objectNameChanged,
            // while signals inherited from the box's other base classes are still counted.
            for (int i = QObject::staticMetaObject.methodCount(); i < meta->methodCount(); ++i)
                if (meta->method(i).methodType() == QMetaMethod::Signal && meta->method(i).name() != "detached")
                    spies << std::make_shared<QSignalSpy>(box, meta->method(i));
        }
        int count() const
        {
            int n = 0;
            for (const auto& spy : spies)
                n += int(spy->count());
            return n;
        }
    };

    // Any of the four boxes behind the same three calls.
    struct AnyBox {
        // Owns the box. The three functions hold only a plain pointer to it, so they must not be
        // called once the object is gone.
        std::unique_ptr<QObject> object;
        std::function<void()> show, hide, cleanup;
    };
    // The boxes take different arguments to show themselves, so the caller passes a lambda that
    // supplies them. Ownership of the box goes to the result.
    template <typename Box, typename Show>
    static AnyBox wrap(Box* box, Show show)
    {
        return {std::unique_ptr<QObject>(box), [box, show] { show(*box); }, [box] { box->hide_message(); },
                [box] { box->cleanup(); }};
    }
    static AnyBox make_box(const QString& kind, GlobalObject& global, Clock& clock)
    {
        if (kind == "simple")
            return wrap(new SimpleMessageBox, [](auto& b) { b.show_message("T", "M", "Na", "Ydw"); });
        if (kind == "confirm")
            return wrap(new ConfirmMessageBox, [](auto& b) { b.show_message("T", "M", "Nôl"); });
        if (kind == "update")
            return wrap(new UpdateMessageBox(clock), [](auto& b) { b.show_message("T", "M"); });
        // Any kind not named above ends up here, so a new kind needs its own branch before this
        // line.
        return wrap(new LanguageBox(global), [](auto& b) { b.show_message(); });
    }

private slots:
    void language_box_labels_are_fixed_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::newRow("nothing stored") << "";
        QTest::newRow("english stored") << "en";
        QTest::newRow("welsh stored") << "cy";
    }
    void language_box_labels_are_fixed()
    {
        QFETCH(QString, stored);
        Global g;
        // The empty row saves nothing, so the box is also tried with no language stored.
        if (!stored.isEmpty())
            g.global.save_language(stored);
        LanguageBox box(g.global);
        QVERIFY(!box.shown());
        box.show_message();
        QVERIFY(box.shown());
        // Each label is in its own language, whichever language is saved, so that a reader of
        // either can find the button.
        QCOMPARE(box.cy_btn()->btn_txt(), QString("Cymraeg"));
        QCOMPARE(box.en_btn()->btn_txt(), QString("English"));
        QVERIFY(box.cy_btn()->enabled());
        QVERIFY(box.en_btn()->enabled());
    }

    void language_choice_is_stored_and_reported_before_detaching_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("language");
        QTest::newRow("cymraeg") << "cy_btn" << "cy";
        QTest::newRow("english") << "en_btn" << "en";
    }
    void language_choice_is_stored_and_reported_before_detaching()
    {
        QFETCH(QString, button);
        QFETCH(QString, language);
        Global g;
        LanguageBox box(g.global);
        QSignalSpy detached(&box, &LanguageBox::detached);
        box.show_message();

        int completions = 0;
        // Runs during click() below and sees the state at the moment of the signal: the language
        // is already set, but the box is still up. A failed check returns from this lambda only,
        // not from the test.
        connect(&box, &LanguageBox::complete, this, [&] {
            ++completions;
            QCOMPARE(g.global.language(), language);
            QVERIFY(box.attached());
            QVERIFY(box.shown());
            QCOMPARE(detached.count(), 0);
        });
        // The button is looked up by the name in the data row, so cy_btn and en_btn must stay
        // readable as properties; otherwise this is null and the test stops here.
        auto* chosen = box.property(qPrintable(button)).value<BasicButton*>();
        QVERIFY(chosen);
        chosen->click();

        // Without this count the checks in the listener could be skipped unnoticed, if complete
        // were not sent at all.
        QCOMPARE(completions, 1);
        QCOMPARE(g.stored(), language);
        QVERIFY(!box.shown());
        QVERIFY(!box.attached());
        // By the time click() returns, the box has hidden and detached itself, once.
        QCOMPARE(detached.count(), 1);
        QVERIFY(!box.cy_btn()->enabled());
        QVERIFY(!box.en_btn()->enabled());

        // No longer listening.
        box.cy_btn()->click();
        box.en_btn()->click();
        QCOMPARE(completions, 1);
        QCOMPARE(g.global.language(), language);
    }

    void language_box_may_be_deleted_on_complete()
    {
        Global g;
        auto* box = new LanguageBox(g.global);
        box->show_message();
        // Deletes the box inside its own signal, while the click of its button is still running.
        // Whatever the box does after sending complete has to allow for this.
        connect(box, &LanguageBox::complete, this, [box] { delete box; });
        QPointer<BasicButton> en = box->en_btn();
        en->click();
        // The QPointer turns null when the button is destroyed, which shows that the button goes
        // with its box.
        QVERIFY(en.isNull());
        QCOMPARE(g.global.language(), QString("en"));
    }

    // Answers of the general boxes: the box is hidden, buttons off, before the event arrives.
    void answer_hides_before_reporting_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("event");
        // The listeners below record the signal names as plain text, so these rows also tie each
        // event constant to the name of its signal.
        QTest::newRow("simple ok") << "simple" << "ok_btn" << SimpleMessageBox::OK_EVENT;
        QTest::newRow("simple cancel") << "simple" << "cancel_btn" << SimpleMessageBox::CANCEL_EVENT;
        QTest::newRow("confirm ok") << "confirm" << "ok_btn" << ConfirmMessageBox::OK_EVENT;
    }
    void answer_hides_before_reporting()
    {
        QFETCH(QString, kind);
        QFETCH(QString, button);
        QFETCH(QString, event);
        // Both boxes are built and listened to, but only one is shown. An answer from the other
        // would appear as an extra entry in heard.
        SimpleMessageBox simple;
        ConfirmMessageBox confirm;
        QObject* box = kind == "simple" ? static_cast<QObject*>(&simple) : &confirm;
        if (kind == "simple")
            simple.show_message("Title", "Text", "Na", "Tria eto!");
        else
            confirm.show_message("Title", "Text", "Nôl");
        QVERIFY(box->property("shown").toBool());

        QList<BasicButton*> buttons;
        for (const char* name : {"ok_btn", "cancel_btn"})
            if (auto* b = box->property(name).value<BasicButton*>())
                buttons << b;
        for (BasicButton* b : buttons)
            QVERIFY(b->enabled());

        QStringList heard;
        auto listen = [&](const QString& name) {
            heard << name;
            QVERIFY(!box->property("shown").toBool());
            for (BasicButton* b : buttons)
                QVERIFY(!b->enabled());
        };
        connect(&simple, &SimpleMessageBox::ok_event, this, [&] { listen("ok_event"); });
        connect(&simple, &SimpleMessageBox::cancel_event, this, [&] { listen("cancel_event"); });
        connect(&confirm, &ConfirmMessageBox::ok_event, this, [&] { listen("ok_event"); });

        box->property(qPrintable(button)).value<BasicButton*>()->click();
        // The comparison is with a one-entry list, so a second or a different event fails as well.
        QCOMPARE(heard, QStringList{event});

        // Hidden: the buttons are no longer heard.
        for (BasicButton* b : buttons)
            b->click();
        QCOMPARE(heard, QStringList{event});
    }

    void try_again_shows_the_box_again()
    {
        SimpleMessageBox box;
        int answers = 0;
        connect(&box, &SimpleMessageBox::ok_event, this, [&] {
            ++answers;
            // Shows the box from inside its own answer. This works because the box is hidden
            // before the event is sent; hiding afterwards would undo this call.
            box.show_message("Oes gyda ti gysylltiad gwe?", "Methu cysylltu gyda’r we", "Na", "Tria eto!");
        });
        box.show_message("Do you have an internet connection?", "No internet connection detected", "Cancel",
                         "Try again");
        box.ok_btn()->click();

        // One click gives one answer even though the box was shown again meanwhile, and the texts
        // from the second call are the ones that stay.
        QCOMPARE(answers, 1);
        QVERIFY(box.shown());
        QCOMPARE(box.msg_title(), QString("Oes gyda ti gysylltiad gwe?"));
        QCOMPARE(box.msg_txt(), QString("Methu cysylltu gyda’r we"));
        QCOMPARE(box.cancel_btn()->btn_txt(), QString("Na"));
        QCOMPARE(box.ok_btn()->btn_txt(), QString("Tria eto!"));
        QVERIFY(box.ok_btn()->enabled());
        QVERIFY(box.cancel_btn()->enabled());

        // Shown twice, still one answer per click.
        box.ok_btn()->click();
        QCOMPARE(answers, 2);
    }

    void hiding_a_hidden_box_raises_nothing_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("shown_once");
        // Four kinds with two histories each give eight rows.
        for (const char* kind : {"simple", "confirm", "update", "language"}) {
            QTest::addRow("%s, never shown", kind) << kind << false;
            QTest::addRow("%s, shown and hidden", kind) << kind << true;
        }
    }
    void hiding_a_hidden_box_raises_nothing()
    {
        QFETCH(QString, kind);
        QFETCH(bool, shown_once);
        Global g;
        ManualClock clock;
        AnyBox box = make_box(kind, g.global, clock);
        if (shown_once) {
            box.show();
            box.hide();
        }

        // The spies are attached after the first show and hide, so only signals from the second
        // hide and the cleanup are counted.
        QList<std::shared_ptr<Noise>> noise{std::make_shared<Noise>(box.object.get())};
        // Finds the buttons through the object tree, so a button must be a descendant of its box
        // to be watched.
        for (BasicButton* b : box.object->findChildren<BasicButton*>())
            noise << std::make_shared<Noise>(b);

        box.hide();
        box.cleanup();
        QVERIFY(!box.object->property("shown").toBool());
        for (const auto& n : noise)
            QCOMPARE(n->count(), 0);
    }

    void progress_line_before_show_changes_nothing_else()
    {
        ManualClock clock;
        UpdateMessageBox box(clock);
        QSignalSpy shown(&box, &ModalBox::shown_changed);
        // A progress line may come before the box is shown. It sets the second text only: no
        // shown_changed, no title, and the arrow stays still.
        box.show_update("llwytho fideo...");
        QCOMPARE(box.msg_txt2(), QString("llwytho fideo..."));
        QVERIFY(!box.shown());
        QCOMPARE(shown.count(), 0);
        QCOMPARE(box.msg_title(), QString());
        QVERIFY(!box.loading_arrow()->turning());

        box.show_message("Diweddaru", "");
        QVERIFY(box.shown());
        QCOMPARE(box.msg_title(), QString("Diweddaru"));
        // Showing the box clears the progress line left from before, so updates meant to be seen
        // must follow show_message().
        QCOMPARE(box.msg_txt2(), QString());
        clock.advance(Clock::FRAME_MS * 2);
        // The arrow starts with show_message(): two frames at 5 degrees each.
        QCOMPARE(box.loading_arrow()->rotation(), 10);
        box.show_update("llwytho gemau... ");
        QCOMPARE(box.msg_txt2(), QString("llwytho gemau... "));

        box.hide_message();
        QVERIFY(!box.shown());
        QVERIFY(!box.loading_arrow()->turning());
        // Hiding must also take the arrow's next turn off the clock.
        QCOMPARE(clock.pending(), 0);
    }
};

QTEST_GUILESS_MAIN(TestMessageBoxes)
#include "test_controls_message_boxes.moc"
