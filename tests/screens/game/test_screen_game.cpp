/*
 * Checks the game host's timing, placement and teardown without a window, by reading its C++
 * state. HostFixture builds the host with probe games that write down what they are asked, and its
 * manual clock stands still until a test moves it. The usual path is to build the fixture, launch,
 * go back and clean up, with checks in between of the stage, the journal, the sounds and the
 * requests for another screen. Many tests stop one millisecond short of a delay and then step over
 * it, to pin down the moment at which something happens.
 */
#include "core/global_object.h"
#include "core/screen_constants.h"
#include "platform/audio/recording_audio.h"
#include "platform/manual_clock.h"
#include "platform/stage.h"
#include "probe_games.h"
#include "platform/lifecycle.h"
#include "screens/game/screen_game.h"
#include "screens/game/straight_to_game.h"
#include "support/journal_screen.h"
#include "support/scripted_monitor.h"
#include "support/test_server.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

using namespace ScreenConstants;

// The host on the manual clock with the probe games and the recording sound layer.
struct HostFixture {
    // The language and the game key are stored before the host is made, and the spy is attached
    // before init, so nothing the host emits from init on is missed. When the constructor returns,
    // the turn is still waiting on the clock.
    explicit HostFixture(const QString& key, const QString& language = "en")
    {
        global.init({dir.path(), "Android", QUrl("http://127.0.0.1:1/"), QUrl("http://127.0.0.1:1/")});
        global.save_language(language);
        global.game_link = key;
        screen = std::make_unique<ScreenGame>(ScreenGame::Services{global, clock, stage, audio, games});
        requests = std::make_unique<QSignalSpy>(screen.get(), &Screen::new_screen_event);
        screen->setup_text(QDomDocument(), language);
        screen->init();
    }
    // Covers both waits in one jump, the launch delay being counted from the turn.
    void launch() { clock.advance(ScreenGame::TURN_DELAY_MS + ScreenGame::LAUNCH_DELAY_MS); }
    // Goes right to the moment of the request for the next screen; it has an effect only after a
    // back has been asked for.
    void leave() { clock.advance(ScreenGame::BACK_TURN_MS + ScreenGame::BACK_LEAVE_MS); }
    int back_requests() const { return int(requests->count()); }

    // The order of these members matters, as they are built from top to bottom: monitors before
    // global, and clock, random, audio and journal before the registry that refers to them.
    // Destruction runs the other way, so the spy and the host go before what they use.
    QTemporaryDir dir;
    ManualClock clock;
    Stage stage;
    ScriptedMonitors monitors;
    GlobalObject global{monitors.factory()};
    ScriptedRandom random;
    RecordingAudio audio{FileArea(PIB_DATA_DIR, false), clock};
    ProbeJournal journal;
    GameRegistry games = probe_registry(GameServices{clock, random, audio, QUrl("file:///pictures/")}, journal);
    std::unique_ptr<ScreenGame> screen;
    std::unique_ptr<QSignalSpy> requests;
};

class TestScreenGame : public QObject {
    Q_OBJECT
private slots:
    // Follows the way in step by step: black portrait stage, turn to landscape, then the launch,
    // with each change absent one millisecond early and present on time.
    void turn_to_landscape_then_launch()
    {
        HostFixture f("wackaweed");
        QCOMPARE(f.stage.background_color(), QColor(Qt::black));
        QVERIFY(!f.screen->host_visible());
        f.clock.advance(ScreenGame::TURN_DELAY_MS - 1);
        QVERIFY(!f.stage.landscape());
        f.clock.advance(1);
        QVERIFY(f.stage.landscape());
        QCOMPARE(f.stage.scale_mode(), QString("showAll"));
        f.clock.advance(ScreenGame::LAUNCH_DELAY_MS - 1);
        // The journal is empty, so the game is not even constructed before the launch, let alone
        // started.
        QVERIFY(f.journal.lines.isEmpty());
        QVERIFY(!f.screen->game());
        f.clock.advance(1);
        // The stage is set to top left and unscaled only at the launch; between turn and launch it
        // still shows everything scaled.
        QCOMPARE(f.stage.align(), QString("TL"));
        QCOMPARE(f.stage.scale_mode(), QString("noScale"));
        QCOMPARE(f.journal.lines, (QStringList{"made wackaweed", "init wackaweed en"}));
        QVERIFY(f.screen->host_visible() && f.screen->back_visible());
        QCOMPARE(f.screen->game()->key(), QString("wackaweed"));
        QCOMPARE(f.screen->game_x(), 0);
        QCOMPARE(f.screen->game_y(), 0);
        // Nothing is left on the host's schedule once the game runs.
        QVERIFY(!f.screen->pending());
    }

    // Four games in two languages give eight rows that expect init with the language; the drum kit
    // is the ninth.
    void which_games_get_init_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("language");
        QTest::addColumn<QStringList>("journal");
        for (const QString language : {"en", "cy"})
            for (const QString key : {"musicalPond", "presentersComposer", "wackaweed", "ballGame"})
                QTest::addRow("%s %s", qPrintable(key), qPrintable(language))
                    << key << language << QStringList{"made " + key, "init " + key + " " + language};
        // This probe starts its song in its constructor and offers no init, so "made" is the only
        // line it writes.
        QTest::newRow("drumkit") << "drumkit" << "cy" << QStringList{"made drumkit"};
    }
    void which_games_get_init()
    {
        QFETCH(QString, key);
        QFETCH(QString, language);
        QFETCH(QStringList, journal);
        HostFixture f(key, language);
        f.launch();
        // Five more seconds would reveal an init that came late or was sent a second time.
        f.clock.advance(5000);
        QCOMPARE(f.journal.lines, journal);
    }

    // The way out has two steps: the click hides the host at once, the first delay turns the
    // stage, and the second asks for the game selection.
    void back_turns_to_portrait_then_leaves()
    {
        HostFixture f("ballGame");
        f.launch();
        f.screen->back_btn()->click();
        QVERIFY(f.screen->closing_screen());
        QVERIFY(!f.screen->host_visible() && !f.screen->back_visible());
        QVERIFY(!f.screen->play_video_visible() && !f.screen->video_loader_visible());
        QVERIFY(f.screen->game()); // it goes on, hidden, until teardown
        f.clock.advance(ScreenGame::BACK_TURN_MS - 1);
        QVERIFY(f.stage.landscape());
        f.clock.advance(1);
        QVERIFY(!f.stage.landscape());
        QCOMPARE(f.stage.align(), QString("C"));
        QCOMPARE(f.stage.scale_mode(), QString("showAll"));
        f.clock.advance(ScreenGame::BACK_LEAVE_MS - 1);
        QCOMPARE(f.back_requests(), 0);
        f.clock.advance(1);
        QCOMPARE(f.back_requests(), 1);
        // The first argument of the first request is the screen to go to.
        QCOMPARE(f.requests->first().first().toString(), SCREEN_SELECTION_GAME);
        // The black background outlasts the way back; it is clean_up that returns it to white.
        f.screen->clean_up();
        QCOMPARE(f.stage.background_color(), QColor("#ffffff"));
    }

    // The button, the hardware key and the button again: one way back.
    void back_runs_once()
    {
        HostFixture f("wackaweed");
        f.launch();
        f.screen->back_btn()->click();
        // The repeats fall in both waits: two before the turn, with the way back already under
        // way, and one after it. A repeat that started a new run would give a second request
        // within the 10 seconds that follow.
        f.clock.advance(100);
        f.screen->back_clicked();
        f.screen->back_btn()->click();
        f.clock.advance(ScreenGame::BACK_TURN_MS);
        f.screen->back_clicked();
        f.clock.advance(10000);
        QCOMPARE(f.back_requests(), 1);
    }

    // The hardware key during the first 1.3 s: no game is launched and the stage ends portrait.
    void back_before_the_launch_data()
    {
        // The moments lie on both sides of the turn and just short of the launch. From
        // TURN_DELAY_MS on, the stage is already landscape and has to be turned back.
        QTest::addColumn<int>("at");
        QTest::newRow("before the turn") << 100;
        QTest::newRow("just before the turn") << ScreenGame::TURN_DELAY_MS - 1;
        QTest::newRow("after the turn") << ScreenGame::TURN_DELAY_MS;
        QTest::newRow("just before the launch") << ScreenGame::TURN_DELAY_MS + ScreenGame::LAUNCH_DELAY_MS - 1;
    }
    void back_before_the_launch()
    {
        QFETCH(int, at);
        HostFixture f("wackaweed");
        f.clock.advance(at);
        f.screen->back_clicked();
        // Far beyond all the delays, so a launch still waiting on the clock would have written to
        // the journal by now.
        f.clock.advance(20000);
        QVERIFY(f.journal.lines.isEmpty());
        QVERIFY(!f.screen->game());
        QVERIFY(!f.stage.landscape());
        QCOMPARE(f.stage.scale_mode(), QString("showAll"));
        QCOMPARE(f.back_requests(), 1);
    }

    // Teardown silences the game whether or not it offers endApp, and survives a failing one.
    void teardown_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QStringList>("journal");
        // Whether the trace of a failed endApp is expected; true for the broken game alone.
        QTest::addColumn<bool>("traced");
        QTest::newRow("with endApp") << "ballGame" << QStringList{"made ballGame", "init ballGame en", "endApp ballGame"}
                                     << false;
        QTest::newRow("without endApp") << "wackaweed" << QStringList{"made wackaweed", "init wackaweed en"} << false;
        QTest::newRow("no init, no endApp") << "drumkit" << QStringList{"made drumkit"} << false;
        QTest::newRow("endApp fails") << "brokenEnd"
                                      << QStringList{"made brokenEnd", "init brokenEnd en", "endApp brokenEnd"} << true;
    }
    void teardown()
    {
        QFETCH(QString, key);
        QFETCH(QStringList, journal);
        QFETCH(bool, traced);
        HostFixture f(key);
        f.launch();
        // With the game's own song this makes two sounds. The count of 0 after clean_up therefore
        // shows that it stops the app's other sounds too, not just the song.
        f.audio.start("hit_1"); // any other sound of the app
        QCOMPARE(f.audio.playing_count(), 2);
        f.screen->back_clicked();
        f.clock.advance(ScreenGame::BACK_TURN_MS); // a step is pending
        // Attached after the launch, so the single change it counts is the game being taken away.
        QSignalSpy games(f.screen.get(), &ScreenGame::game_changed);
        TraceCapture traces;
        f.screen->clean_up();
        QCOMPARE(f.journal.lines, journal);
        // The exception from endApp must not leave clean_up: it becomes a trace, and the checks
        // below hold for the failing game as for the others.
        QCOMPARE(traces.contains("[ScreenGame clean_up] endApp failed: the game broke"), traced);
        QVERIFY(!f.screen->game());
        QCOMPARE(games.count(), 1);
        QCOMPARE(f.audio.playing_count(), 0);
        QVERIFY(!f.screen->back_btn()->enabled());
        QVERIFY(!f.screen->pending());
        QCOMPARE(f.stage.background_color(), QColor("#ffffff"));
        // The way back was halfway when clean_up ran. If its last step had stayed on the clock, a
        // request would turn up here.
        f.clock.advance(20000);
        QCOMPARE(f.back_requests(), 0);
        QCOMPARE(f.audio.playing_count(), 0);
    }

    // The drum kit asks for separate touch points when it is built; the teardown brings back
    // the default input (the photo booth's two-finger gestures), after a back or without one.
    void touch_points_while_the_drum_kit_runs_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("back");
        // The state expected while the game exists; before the launch and after clean_up, separate
        // touch points are off in all rows.
        QTest::addColumn<bool>("during");
        QTest::newRow("drum kit, back") << "drumkit" << true << true;
        QTest::newRow("drum kit, torn down") << "drumkit" << false << true;
        QTest::newRow("another game") << "wackaweed" << true << false;
    }
    void touch_points_while_the_drum_kit_runs()
    {
        QFETCH(QString, key);
        QFETCH(bool, back);
        QFETCH(bool, during);
        HostFixture f(key);
        QVERIFY(!f.stage.touch_points());
        f.launch();
        QCOMPARE(f.stage.touch_points(), during);
        if (back) {
            f.screen->back_clicked();
            f.leave();
            QCOMPARE(f.stage.touch_points(), during); // the game runs on, hidden, until the teardown
        }
        f.screen->clean_up();
        QVERIFY(!f.stage.touch_points());
    }

    // Torn down while landscape (the app exits, or another screen is asked for).
    void teardown_without_back_leaves_portrait()
    {
        HostFixture f("wackaweed");
        f.launch();
        // No back has turned the stage here, so clean_up itself has to undo the landscape, the top
        // left alignment and the unscaled mode.
        f.screen->clean_up();
        QVERIFY(!f.stage.landscape());
        QCOMPARE(f.stage.align(), QString("C"));
        QCOMPARE(f.stage.scale_mode(), QString("showAll"));
    }

    // The whole design, centred: the height fills where the design fits the width (the
    // arithmetic drops the fraction, then halves towards minus infinity), else the width fills.
    void scale_and_place_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<double>("scale");
        QTest::addColumn<int>("x");
        QTest::addColumn<int>("y");
        QTest::newRow("the design") << 960 << 640 << 1.0 << 0 << 0;
        // 1080 / 640 = 1.6875 makes the design 1620 wide, and half of the remaining 780 is 390.
        QTest::newRow("wide phone: bars at the sides") << 2400 << 1080 << 1.6875 << 390 << 0;
        QTest::newRow("16:10 tablet: bars at the sides") << 1280 << 800 << 1.25 << 40 << 0;
        QTest::newRow("4:3 tablet: the width fills") << 1024 << 768 << 1024 / 960.0 << 0 << 42; // 85.3 -> 85 -> 42
        QTest::newRow("4:3 large tablet") << 2048 << 1536 << 2048 / 960.0 << 0 << 85;          // 170.7 -> 170 -> 85
        // 1080 / 960 = 1.125 makes the design 720 high, and half of the remaining 1680 is 840.
        QTest::newRow("held portrait: the width fills") << 1080 << 2400 << 1.125 << 0 << 840;
        QTest::newRow("4:3 held portrait") << 768 << 1024 << 0.8 << 0 << 256;
        // Filling the height of 641 needs a width of 961.5, which fits in 1000. At 701 high, the
        // next row, it would need 1051.5, so the width decides there.
        QTest::newRow("fraction dropped") << 1000 << 641 << 641 / 640.0 << 19 << 0;     // 38.5 -> 38 -> 19
        QTest::newRow("fraction dropped below") << 1000 << 701 << 1000 / 960.0 << 0 << 17; // 34.3 -> 34 -> 17
        // One pixel short of the design's width: a scale of 1 would need 960, so the scale drops
        // to 959 / 960 and the design is 639.3 high.
        QTest::newRow("just too narrow") << 959 << 640 << 959 / 960.0 << 0 << 0;           // 0.7 -> 0
    }
    void scale_and_place()
    {
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(double, scale);
        QFETCH(int, x);
        QFETCH(int, y);
        // The arithmetic is checked on its own first, then through a launched host, so a failure
        // tells a wrong formula from a wrong use of it.
        QCOMPARE(ScreenGame::scale_for(width, height), scale);
        QCOMPARE(ScreenGame::x_for(width, scale), x);
        QCOMPARE(ScreenGame::y_for(height, scale), y);
        // The design lies whole inside the screen.
        QVERIFY(x >= 0 && x + 960 * scale <= width + 1e-9);
        // The tiny allowance is for floating point error, as with 960 * (1024 / 960.0), not for a
        // design that sticks out.
        QVERIFY(y >= 0 && y + 640 * scale <= height + 1e-9);
        HostFixture f("wackaweed");
        f.screen->set_screen_size(width, height);
        f.launch();
        QCOMPARE(f.screen->host_scale(), scale);
        QCOMPARE(f.screen->host_x(), x);
        QCOMPARE(f.screen->host_y(), y);
        QCOMPARE(f.screen->game_x(), 0);
        QCOMPARE(f.screen->game_y(), 0);
    }

    void game_place_inside_the_host()
    {
        // The height comes first and the width second. Both of these hosts are exactly 3:2, so the
        // game needs no shift.
        QCOMPARE(ScreenGame::game_place(640, 960), QPoint(0, 0));
        QCOMPARE(ScreenGame::game_place(1080, 1620), QPoint(0, 0));
        // A host whose layout is not exactly 960 x 640: x from the height, y from the width.
        QCOMPARE(ScreenGame::game_place(641.7, 960), QPoint(0, 1));
        // The expected y equals the height less two thirds of the width, cut towards zero: 641.7 -
        // 640 = 1.7 gives 1, and 644.5 - 646.7 = -2.2 gives -2.
        QCOMPARE(ScreenGame::game_place(644.5, 970), QPoint(0, -2));
    }

    void unknown_key_shows_a_friendly_panel_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("title");
        QTest::newRow("en") << "en" << "Oops!";
        QTest::newRow("cy") << "cy" << "Wps!";
    }
    void unknown_key_shows_a_friendly_panel()
    {
        QFETCH(QString, language);
        QFETCH(QString, title);
        // The capture has to exist before the launch, which is when the unknown key is reported.
        TraceCapture traces;
        HostFixture f("spaceRace", language);
        f.launch();
        QVERIFY(traces.contains("[ScreenGame] no game for the key: spaceRace"));
        QVERIFY(!f.screen->game());
        QVERIFY(f.screen->missing_game());
        QCOMPARE(f.screen->missing_title(), title);
        // The wording is left open; only an empty text fails.
        QVERIFY(!f.screen->missing_text().isEmpty());
        QVERIFY(f.screen->host_visible() && f.screen->back_visible());
        f.screen->back_btn()->click();
        f.leave();
        QCOMPARE(f.back_requests(), 1);
        f.screen->clean_up();
    }

    // pibapp --game KEY: once the home screen is up, the host opens with the key, once.
    void straight_to_the_game()
    {
        QTemporaryDir dir;
        ScriptedMonitors monitors;
        GlobalObject global(monitors.factory());
        ManualLifecycle lifecycle;
        QStringList journal;
        // Journal screens stand in for the real ones, so this test is about which screen the shell
        // opens, not about the host itself.
        Main shell(Main::Services{global, lifecycle, nullptr, "", JournalScreen::factory(journal),
                                  GlobalObject::Setup{dir.path(), "Android", {}, {}}});
        StraightToGame straight(shell, global, "ballGame");
        shell.init([](Main& m) { m.change_screen(SCREEN_INTRO); });
        // The switch to the game is not immediate, so the check keeps the event loop running until
        // it has happened.
        QTRY_COMPARE(shell.current_slug(), SCREEN_GAME);
        QCOMPARE(global.game_link, QString("ballGame"));
        // Coming back to the home screen must not open the game again. The events are processed
        // first, so that a second switch would have its chance to run before the slug is read.
        shell.change_screen(SCREEN_INTRO);
        QCoreApplication::processEvents();
        QCOMPARE(shell.current_slug(), SCREEN_INTRO);
        shell.clean_up();
    }
};

// A main without a GUI application is enough, because nothing here opens a window.
QTEST_GUILESS_MAIN(TestScreenGame)
#include "test_screen_game.moc"
