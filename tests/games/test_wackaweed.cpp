#include "games/random_source.h"
#include "games/wackaweed/wackaweed.h"
#include "platform/audio/recording_audio.h"
#include "platform/manual_clock.h"

#include <QSignalSpy>
#include <QtTest>

namespace {

// The weed game on the manual clock with scripted chance; 0.0 draws the first of anything,
// a figure draw of 0.0 gives a weed and 0.9 Grell.
struct Weeds {
    static constexpr double WEED = 0.0;
    static constexpr double GRELL = 0.9;

    explicit Weeds(const QString& language = "en", QList<double> draws = {})
    {
        random.values = draws;
        game.init(language);
    }
    // The board draw, then one figure draw per hole.
    static QList<double> board(int number, const QList<double>& figures)
    {
        return QList<double>{(number - 1) / 3.0 + 0.01} + figures;
    }
    // Draws that pick hole i of n.
    static double pick(int i, int n) { return (i + 0.5) / n; }

    void start(int board_number, const QList<double>& figures)
    {
        random.values = board(board_number, figures);
        game.instructions()->release();
        started_at = clock.now_ms();
    }
    // Runs to the first logic tick at or after `seconds` of game time (the game's ticks fall on
    // multiples of the tick from its init at 0).
    void run_to(double seconds)
    {
        const qint64 target = started_at + qint64(seconds * 1000 + 0.5);
        const qint64 tick = (target + Wackaweed::TICK_MS - 1) / Wackaweed::TICK_MS * Wackaweed::TICK_MS;
        clock.advance(qMax<qint64>(0, tick - clock.now_ms()));
    }
    // Lets the pop of that second land on hole i of n (the draws before it are the fallback's).
    void pop_at(int second, int i, int n)
    {
        run_to(second - 0.02);
        random.values = {pick(i, n)};
        run_to(second);
    }
    int plays(const QString& asset) const { return audio.starts_of(asset); }

    ManualClock clock;
    ScriptedRandom random;
    RecordingAudio audio{FileArea(PIB_DATA_DIR, false), clock};
    Wackaweed game{GameServices{clock, random, audio, QUrl("file:///pictures/")}};
    qint64 started_at = 0;
};

QList<double> all(int n, double figure)
{
    return QList<double>(n, figure);
}

} // namespace

class TestWackaweed : public QObject {
    Q_OBJECT
private slots:
    void texts_by_language_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("win_button");
        QTest::newRow("cy") << "cy" << "Chwalu Chwyn!" << "chwarae eto";
        QTest::newRow("en") << "en" << "Wack the weed!" << "play again";
        QTest::newRow("any other: English") << "fr" << "Wack the weed!" << "play again";
    }
    void texts_by_language()
    {
        QFETCH(QString, language);
        QFETCH(QString, title);
        QFETCH(QString, win_button);
        Weeds w(language);
        QCOMPARE(w.game.instructions()->title(), title);
        QCOMPARE(w.game.win()->button_text(), win_button);
        if (language == "cy") {
            QCOMPARE(w.game.try_again()->content(), QString("Anlwcus, mae'r amser ar ben, beth am drio eto?"));
            QCOMPARE(w.game.instructions()->content(),
                     QString("Mae angen chwynnu'r ardd. Defnyddia'r rhaw i gael gwared o'r chwyn, ond bydda'n "
                             "ofalus, a phaid â tharo Grell!"));
            QCOMPARE(w.game.win()->content(),
                     QString("Da iawn, mae'r ardd yn glir ac yn barod i'w phlannu! Beth am chwarae eto?"));
        } else {
            QCOMPARE(w.game.win()->content(),
                     QString("Well done, the garden is clear and ready for planting! Click here to play the game again!"));
            QCOMPARE(w.game.try_again()->title(), QString("Oh no!"));
        }
    }

    void init_shows_instructions_over_a_board_and_plays_music()
    {
        Weeds w("cy", Weeds::board(2, {Weeds::WEED, Weeds::GRELL}));
        QCOMPARE(w.game.currentHoleSet(), 2);
        QCOMPARE(w.game.tot_holes(), 7);
        QVERIFY(w.game.instructions()->visible() && w.game.instructions()->opacity() == 1.0);
        QVERIFY(!w.game.try_again()->visible() && !w.game.win()->visible());
        QCOMPARE(w.game.try_again()->opacity(), 0.0);
        QCOMPARE(w.audio.started, QStringList{"song"});
        QVERIFY(!w.game.game_in_progress());
        w.clock.advance(5000); // nothing pops before play
        for (int i = 0; i < w.game.tot_holes(); ++i)
            QVERIFY(!w.game.hole(i)->up && w.game.hole(i)->figure_y() == 20);
    }

    // Twice the stored places, in creation order; r <= 0.6 is a weed.
    void boards_data()
    {
        QTest::addColumn<int>("number");
        QTest::addColumn<QList<QPoint>>("places");
        QTest::newRow("1") << 1 << QList<QPoint>{{154, 416}, {494, 416}, {834, 416}, {312, 526}, {666, 526}};
        QTest::newRow("2") << 2
                           << QList<QPoint>{{776, 412}, {492, 412}, {250, 412}, {850, 532},
                                            {610, 532}, {370, 532}, {130, 532}};
        QTest::newRow("3") << 3
                           << QList<QPoint>{{810, 410}, {574, 410}, {414, 410}, {190, 410}, {696, 484},
                                            {298, 484}, {886, 554}, {500, 554}, {114, 554}};
    }
    void boards()
    {
        QFETCH(int, number);
        QFETCH(QList<QPoint>, places);
        const QList<double> figures{0.6, 0.6001, 0.0, 0.99, 0.3, 0.61, 0.59, 0.7, 0.1};
        Weeds w("en", Weeds::board(number, figures.mid(0, places.size())));
        QCOMPARE(w.game.tot_holes(), int(places.size()));
        for (int i = 0; i < places.size(); ++i) {
            WeedHole* hole = w.game.hole(i);
            QCOMPARE(hole->index(), i);
            QCOMPARE(QPoint(hole->x(), hole->y()), places[i]);
            QCOMPARE(hole->bad, figures[i] <= 0.6);
            QCOMPARE(hole->frame(), figures[i] <= 0.6 ? WeedHole::WEED : WeedHole::GRELL);
            QVERIFY(!hole->stars_visible());
        }
    }

    // A pop each whole second; the figure rises with a bounce, stays its second, then sinks
    // in 1 s and its hole is reset with a new figure.
    void pop_rise_and_sink()
    {
        Weeds w;
        w.start(1, all(5, Weeds::WEED));
        QVERIFY(w.game.game_in_progress() && !w.game.instructions()->visible());
        w.random.values = {Weeds::pick(3, 5)};
        w.run_to(0.99);
        QVERIFY(!w.game.hole(3)->up);
        w.run_to(1.0);
        WeedHole* hole = w.game.hole(3);
        QVERIFY(hole->up && !hole->goingdown);
        const double uptime = hole->uptime;
        QVERIFY(uptime >= 1.0 && uptime < 1.02);
        QCOMPARE(w.game.time_to_next_mole(), 2.0);
        w.run_to(uptime + 0.55);
        QVERIFY(hole->figure_y() < -190); // up in a bounce...
        w.run_to(uptime + 0.8);
        QVERIFY(hole->figure_y() > -180); // ...and back down a little
        // The 2 s pop on hole 0; at 3 s every draw lands on it (up); then the reset's figure.
        w.random.values = QList<double>{Weeds::pick(0, 5)} + all(6, Weeds::pick(0, 5)) + QList<double>{Weeds::GRELL};
        w.run_to(uptime + 0.99);
        QVERIFY(!hole->goingdown);
        w.run_to(uptime + 1.0);
        QVERIFY(hole->goingdown);
        const double from = hole->figure_y();
        QVERIFY(from > -200 && from < -150); // cut off before its rise finished
        w.clock.advance(500);
        QVERIFY(qAbs(hole->figure_y() - (from + (20 - from) / 2)) < 6); // constant speed
        w.clock.advance(520);
        QCOMPARE(hole->figure_y(), 20.0);
        QVERIFY(!hole->up && !hole->goingdown && !hole->hit);
        QCOMPARE(hole->frame(), WeedHole::GRELL);
        QVERIFY(w.game.hole(0)->up); // the pop at 2 s
    }

    // At most as many redraws as holes; a second whose draws all land on risen holes pops nothing.
    void pops_redraw_at_most_as_many_times_as_holes()
    {
        Weeds w;
        w.start(1, all(5, Weeds::WEED));
        for (int i = 0; i < 4; ++i)
            w.pop_at(i + 1, i, 5);
        // At 5 s holes 2 (sinking) and 3 are up: six draws on hole 3, the first and five more.
        w.run_to(4.98);
        const int before = w.random.drawn;
        w.random.values = all(6, Weeds::pick(3, 5));
        w.run_to(5.0);
        QCOMPARE(w.random.drawn - before, 6);
        for (int i : {0, 1, 4})
            QVERIFY(!w.game.hole(i)->up);
        w.pop_at(6, 4, 5); // the next second's first draw finds a hole down
        QVERIFY(w.game.hole(4)->up);
    }

    void hits_data()
    {
        QTest::addColumn<int>("score_before");
        QTest::addColumn<double>("figure");
        QTest::addColumn<int>("score_after");
        QTest::addColumn<QStringList>("sounds");
        QTest::newRow("weed") << 0 << Weeds::WEED << 1 << QStringList{"hit_1", "right"};
        QTest::newRow("weed at 4") << 4 << Weeds::WEED << 5 << QStringList{"hit_1", "right"};
        QTest::newRow("Grell at 2") << 2 << Weeds::GRELL << 1 << QStringList{"hit_1", "wrong"};
        QTest::newRow("Grell at 0") << 0 << Weeds::GRELL << 0 << QStringList{"hit_1"};
    }
    void hits()
    {
        QFETCH(int, score_before);
        QFETCH(double, figure);
        QFETCH(int, score_after);
        QFETCH(QStringList, sounds);
        Weeds w;
        w.start(3, all(9, Weeds::WEED));
        // Earn the points first on holes 1..n, one pop a second.
        int t = 1;
        for (int i = 0; i < score_before; ++i, ++t) {
            w.pop_at(t, i, 9);
            w.game.press(i);
        }
        QCOMPARE(w.game.total_score(), score_before);
        w.pop_at(t, 8, 9);
        WeedHole* hole = w.game.hole(8);
        hole->set_figure(figure <= 0.6);
        w.audio.started.clear();
        w.game.press(8);
        QCOMPARE(w.game.total_score(), score_after);
        QCOMPARE(w.audio.started, sounds);
        QVERIFY(hole->hit && hole->goingdown && hole->stars_visible());
        if (figure == Weeds::WEED) {
            ScoreLight* light = w.game.light(score_after);
            QCOMPARE(light->frame(), 2);
            w.clock.advance(1100);
            QCOMPARE(light->scale(), 1.3);
        } else if (score_before > 0) {
            QCOMPARE(w.game.light(score_before)->frame(), 1);
            w.clock.advance(1100);
            QCOMPARE(w.game.light(score_before)->scale(), 1.0);
        }
        // Hit once per pop; the 0.3 s sink resets the hole.
        w.game.press(8);
        QCOMPARE(w.game.total_score(), score_after);
        w.clock.advance(400);
        QVERIFY(!hole->up && !hole->stars_visible() && hole->figure_y() == 20);
    }

    // A press on a hole that is down, or after the end, plays the hit sound and nothing more.
    void presses_that_do_nothing_else()
    {
        Weeds w;
        w.game.press(0); // before play
        w.start(1, all(5, Weeds::WEED));
        w.game.press(2); // down
        w.game.press(17); // no such hole
        QCOMPARE(w.audio.started, (QStringList{"song", "hit_1", "hit_1", "hit_1"}));
        QCOMPARE(w.game.total_score(), 0);
        w.random.values = {Weeds::pick(2, 5)};
        w.run_to(30.1); // lost
        QVERIFY(!w.game.game_in_progress());
        w.game.press(2);
        QCOMPARE(w.game.total_score(), 0);
        QCOMPARE(w.audio.starts_of("right"), 0);
    }

    // Up for its second, then sinking: a weed can still be pulled until its sink ends.
    void hit_while_sinking()
    {
        Weeds w;
        w.start(1, all(5, Weeds::WEED));
        w.pop_at(1, 1, 5);
        WeedHole* hole = w.game.hole(1);
        w.run_to(hole->uptime + 1.5);
        QVERIFY(hole->goingdown && hole->up);
        w.game.press(1);
        QCOMPARE(w.game.total_score(), 1);
        QVERIFY(hole->hit);
    }

    void time_runs_out_only_after_30_seconds()
    {
        Weeds w;
        w.start(1, all(5, Weeds::WEED));
        w.clock.advance(30000 - (w.clock.now_ms() - w.started_at));
        // The tick at exactly 30 s (the start fell on a tick): still playing.
        QCOMPARE(w.game.current_time(), 30.0);
        QVERIFY(w.game.game_in_progress());
        QCOMPARE(w.game.masker_x(), -134 + 241.0);
        w.clock.advance(Wackaweed::TICK_MS);
        QVERIFY(!w.game.game_in_progress());
        QVERIFY(w.game.try_again()->visible() && !w.game.win()->visible());
        for (int i = 0; i < w.game.tot_holes(); ++i)
            QVERIFY(w.game.hole(i)->goingdown);
        const double masker = w.game.masker_x();
        w.clock.advance(5000);
        QCOMPARE(w.game.masker_x(), masker);
    }

    void masker_follows_the_time()
    {
        Weeds w;
        QCOMPARE(w.game.masker_x(), -134.0);
        w.start(1, all(5, Weeds::WEED));
        w.clock.advance(16000 - (w.clock.now_ms() - w.started_at));
        QCOMPARE(w.game.masker_x(), -134 + 241.0 * 16 / 30);
    }

    // The tenth point ends the game at the next tick, not at once.
    void tenth_point_wins_at_the_next_tick()
    {
        Weeds w;
        w.start(3, all(9, Weeds::WEED));
        for (int i = 0; i < 10; ++i) {
            w.pop_at(i + 1, i % 9, 9);
            QVERIFY2(w.game.hole(i % 9)->up, qPrintable(QString::number(i)));
            w.game.press(i % 9);
        }
        QCOMPARE(w.game.total_score(), 10);
        QVERIFY(w.game.game_in_progress() && !w.game.win()->visible());
        w.clock.advance(Wackaweed::TICK_MS);
        QVERIFY(!w.game.game_in_progress());
        QVERIFY(w.game.win()->visible() && !w.game.try_again()->visible());
    }

    // Either end panel starts again on a new board, score 0, lights out.
    void restart_draws_a_new_board()
    {
        Weeds w;
        w.start(1, all(5, Weeds::WEED));
        w.pop_at(1, 0, 5);
        w.game.press(0);
        w.run_to(30.1);
        QVERIFY(w.game.try_again()->visible());
        const int before = w.random.drawn;
        w.random.values = Weeds::board(3, all(9, Weeds::GRELL));
        w.game.try_again()->release();
        QCOMPARE(w.random.drawn - before, 10);
        QCOMPARE(w.game.tot_holes(), 9);
        QCOMPARE(w.game.total_score(), 0);
        QCOMPARE(w.game.light(1)->frame(), 1);
        QVERIFY(w.game.game_in_progress());
        QVERIFY(!w.game.try_again()->visible() && !w.game.win()->visible());
        QCOMPARE(w.game.time_to_next_mole(), 1.0);
        w.clock.advance(1100);
        QCOMPARE(w.game.light(1)->scale(), 1.0);
        w.game.try_again()->release(); // hidden: a stray tap does nothing
        QCOMPARE(w.game.tot_holes(), 9);
    }

    // Restarted half a second after the end: the old board's sinks end off the new board.
    void replaced_board_sink_leaves_the_new_board_alone()
    {
        Weeds w;
        w.start(3, all(9, Weeds::WEED));
        w.pop_at(1, 5, 9);
        w.run_to(30.1);
        QVERIFY(w.game.try_again()->visible());
        w.clock.advance(500);
        w.random.values = Weeds::board(1, all(5, Weeds::GRELL));
        w.game.try_again()->release();
        const int drawn = w.random.drawn;
        w.clock.advance(900); // the old sinks would have ended; the first pop is still to come
        for (int i = 0; i < 5; ++i) {
            WeedHole* hole = w.game.hole(i);
            QVERIFY(!hole->up && !hole->goingdown && hole->frame() == WeedHole::GRELL);
            QCOMPARE(hole->figure_y(), 20.0);
        }
        QCOMPARE(w.random.drawn, drawn);
    }

    // The background music is one endless loop of the device for the game's whole life: no
    // end report, a false one 2 ms after the start or one at the end of a pass, starts a
    // second copy; stop_all ends it.
    void music_loops_in_the_device()
    {
        Weeds w;
        QCOMPARE(w.audio.calls.first(), QString("start song %1 1.00 #1").arg(Audio::ENDLESS));
        const Audio::Playback music = 1;
        const qint64 song = w.audio.duration_ms("song");
        w.clock.advance(2);
        w.audio.media_end(music);
        w.clock.advance(song - 67);
        w.audio.media_end(music);
        w.clock.advance(song * 3);
        QCOMPARE(w.audio.starts_of("song"), 1);
        QVERIFY(w.audio.playing(music));
        w.audio.stop_all();
        w.clock.advance(song * 3);
        w.audio.media_end(music);
        QCOMPARE(w.audio.starts_of("song"), 1);
        QCOMPARE(w.audio.playing_count(), 0);
    }
};

QTEST_GUILESS_MAIN(TestWackaweed)
#include "test_wackaweed.moc"
