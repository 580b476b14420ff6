/*
 * Runs the carousel without any window: its methods are called directly and its slides, dots,
 * marker and signals are read back. Carousel.start() puts pictures and catalogue in place and
 * makes the object, and build() then hands it the texts and waits for its shown signal, so the two
 * must be called in that order. Pictures come over real HTTP and need the event loop, while the
 * stepping runs on the manual clock, where a test can stop one millisecond before a change. The
 * clock's count of pending timers shows whether a step is scheduled, doubled or left behind.
 */
#include "core/screen_constants.h"
#include "intro_world.h"
#include "screens/intro/promo_mc.h"

#include <QSignalSpy>

using namespace ScreenConstants;

// The carousel against the real server: loading, showing, stepping, acting, rebuilding, leaving.
class TestPromoMC : public QObject {
    Q_OBJECT

    struct Carousel {
        // Declared first so that it is destroyed last: the carousel works with the world's files,
        // connection and clock, and the spy watches the carousel.
        IntroWorld world;
        std::unique_ptr<PromoMC> promo;
        std::unique_ptr<QSignalSpy> screens;

        // Serves a picture per row (except those named "missing*") and ships the rows.
        bool start(const QList<PromoRow>& rows, const QString& manufacturer = "Android")
        {
            if (!world.start("en", manufacturer))
                return false;
            // A picture that is not served makes the server answer with an error, which is how a
            // test provokes a failed download.
            for (const PromoRow& r : rows)
                if (!r.picture.startsWith("missing"))
                    world.serve_picture(r.picture);
            world.ship_promos("en", rows);
            promo = std::make_unique<PromoMC>(
                PromoMC::Services{world.global, world.files, world.http, world.clock, world.server.url()});
            // Listens from the start, so its count covers the whole test and a zero means that no
            // screen change was ever asked for.
            screens = std::make_unique<QSignalSpy>(promo.get(), &PromoMC::new_screen_event);
            return true;
        }
        // Builds and waits until it shows.
        bool build()
        {
            // The spy has to exist before setup_text(), which may send the signal before it
            // returns. In that case the count is already 1, and wait() would look for a further
            // signal and time out.
            QSignalSpy shown(promo.get(), &PromoMC::shown);
            // The language is read from the global object on each call, so saving another language
            // and calling build() again rebuilds the carousel in it.
            promo->setup_text(IntroWorld::texts(world.global.language()), world.global.language());
            return shown.count() == 1 || shown.wait(15000);
        }
        QString shown_text() const
        {
            PromoHolder* s = promo->shown_slide();
            // No shown slide gives an empty text, so comparing with a name fails cleanly and
            // doesn't crash.
            return s ? s->promo_txt() : QString();
        }
        QStringList texts() const
        {
            QStringList out;
            for (PromoHolder* s : promo->slide_list())
                out << s->promo_txt();
            return out;
        }
        int visible_slides() const
        {
            int n = 0;
            for (PromoHolder* s : promo->slide_list())
                n += s->visible() ? 1 : 0;
            return n;
        }
    };

    // One video promo per name. "A" gets the picture a.png and the button "Go A", while its video
    // link keeps the capital letter.
    static QList<PromoRow> rows(const QStringList& names)
    {
        QList<PromoRow> out;
        for (const QString& n : names)
            out << PromoRow{n, n.toLower() + ".png", "Go " + n, "video::http://v/" + n + ".mp4", {}};
        return out;
    }

private slots:
    void two_promos_show_the_second_first_and_advance_every_7_seconds()
    {
        Carousel c;
        QVERIFY(c.start(rows({"A", "B"})));
        QVERIFY(c.build());
        QVERIFY(!c.promo->loader_visible());
        QVERIFY(!c.promo->loading_arrow()->turning());
        QCOMPARE(c.texts(), QStringList({"A", "B"}));
        // Dots are 30 apart and centred on 320, so two of them stand at 320 - 15 and 320 + 15.
        QCOMPARE(c.promo->dot_xs(), QList<qreal>({305, 335}));
        QCOMPARE(c.world.gets("img/a.png"), 1);
        QCOMPARE(c.world.gets("img/b.png"), 1);

        QCOMPARE(c.shown_text(), QString("B"));
        QCOMPARE(c.visible_slides(), 1);
        QCOMPARE(c.promo->marker_x(), 335.0);
        QCOMPARE(c.promo->marker_y(), 305.0);
        // Stopping at 6999 and then adding 1 pins the step to exactly 7000 ms.
        c.world.clock.advance(6999);
        QCOMPARE(c.shown_text(), QString("B"));
        c.world.clock.advance(1);
        QCOMPARE(c.shown_text(), QString("A"));
        QCOMPARE(c.promo->marker_x(), 305.0);
        QVERIFY(!c.promo->slide_list().at(1)->hooked()); // the hidden slide passes no taps on
        c.world.clock.advance(7000);
        QCOMPARE(c.shown_text(), QString("B"));

        // A step restarts the wait.
        c.world.clock.advance(5000);
        // x 10 is in the left edge, so this steps back from B to A, 5 seconds into the wait. If
        // the old timer were kept, the next step would come 2 seconds later; the checks below want
        // the full 7 seconds from the tap.
        c.promo->play_tap(10, 10, 640);
        QCOMPARE(c.shown_text(), QString("A"));
        c.world.clock.advance(6999);
        QCOMPARE(c.shown_text(), QString("A"));
        c.world.clock.advance(1);
        QCOMPARE(c.shown_text(), QString("B"));
        // One timer after several steps: each step replaces the last one and adds none.
        QCOMPARE(c.world.clock.pending(), 1);
        QCOMPARE(c.screens->count(), 0);
    }

    // A finger on the strip holds it, and the next step waits a moment after the finger lifts;
    // a touch early in the 7 seconds leaves the step where it was.
    void a_finger_holds_the_strip()
    {
        Carousel c;
        QVERIFY(c.start(rows({"A", "B"})));
        QVERIFY(c.build());
        QCOMPARE(c.shown_text(), QString("B"));
        // One second is left of the wait when the finger goes down, and 30 seconds then pass
        // without a step.
        c.world.clock.advance(6000);
        c.promo->finger_down();
        c.world.clock.advance(30000);
        QCOMPARE(c.shown_text(), QString("B"));
        c.promo->finger_up();
        c.world.clock.advance(PromoMC::HOLD_AFTER_TOUCH_MS - 1);
        QCOMPARE(c.shown_text(), QString("B"));
        c.world.clock.advance(1);
        QCOMPARE(c.shown_text(), QString("A"));

        // Early in the wait: the step comes 7 seconds after A was shown, as before.
        c.world.clock.advance(1000);
        c.promo->finger_down();
        c.promo->finger_up();
        // 1000 before the touch and 5999 after it make 6999, so the step is due one millisecond
        // later. The short touch has not moved it.
        c.world.clock.advance(5999);
        QCOMPARE(c.shown_text(), QString("A"));
        c.world.clock.advance(1);
        QCOMPARE(c.shown_text(), QString("B"));

        // Late in the wait: put off until the moment after the touch has passed.
        c.world.clock.advance(6500);
        // The finger lifts at 6600, when the normal step would be 400 ms away. The hold after a
        // touch ends later than that, so the step follows the hold and not the 7 seconds.
        c.promo->finger_down();
        c.world.clock.advance(100);
        c.promo->finger_up();
        c.world.clock.advance(PromoMC::HOLD_AFTER_TOUCH_MS - 1);
        QCOMPARE(c.shown_text(), QString("B"));
        c.world.clock.advance(1);
        QCOMPARE(c.shown_text(), QString("A"));
        QCOMPARE(c.world.clock.pending(), 1);

        // A lift with no finger down, and one after the strip has gone, change nothing.
        c.promo->finger_up();
        QCOMPARE(c.world.clock.pending(), 1);
        // The strip is cleaned up with the finger still down, so the lift that follows must not
        // schedule a step for slides that are gone.
        c.promo->finger_down();
        c.promo->clean_up();
        c.promo->finger_up();
        QCOMPARE(c.world.clock.pending(), 0);
    }

    void one_promo_never_advances_and_edge_taps_show_it_again()
    {
        Carousel c;
        QVERIFY(c.start(rows({"Only"})));
        QVERIFY(c.build());
        QCOMPARE(c.shown_text(), QString("Only"));
        QCOMPARE(c.promo->dot_xs(), QList<qreal>({320}));
        // With a single slide there is nothing to step to, so no timer is started at all.
        QCOMPARE(c.world.clock.pending(), 0);
        c.world.clock.advance(60000);
        // Both edges wrap round to the same slide. The slide must stay visible, although a step
        // normally hides the old one and shows the new one.
        c.promo->play_tap(5, 5, 640);
        QCOMPARE(c.shown_text(), QString("Only"));
        c.promo->play_tap(635, 5, 640);
        QCOMPARE(c.shown_text(), QString("Only"));
        QCOMPARE(c.visible_slides(), 1);
        QCOMPARE(c.world.clock.pending(), 0);
        QCOMPARE(c.screens->count(), 0);
    }

    void a_failing_picture_leaves_its_promo_out()
    {
        Carousel c;
        QList<PromoRow> three = rows({"A", "B", "C"});
        // Replaced before start(), which skips serving names that begin with "missing".
        three[1].picture = "missing.png"; // 404 on download, then nothing to load
        QVERIFY(c.start(three));
        QVERIFY(c.build());
        // The amount counts the catalogue's rows, while the slide list holds only those whose
        // picture loaded. The dots follow the slides: two centred dots, not three with a gap.
        QCOMPARE(c.promo->promo_amount(), 3);
        QCOMPARE(c.texts(), QStringList({"A", "C"}));
        QCOMPARE(c.promo->dot_xs(), QList<qreal>({305, 335}));
        QCOMPARE(c.shown_text(), QString("C"));
        QCOMPARE(c.world.gets("img/missing.png"), 1);
        // The failed download must leave no file behind, or a later build would take it for a
        // stored picture.
        QVERIFY(!c.world.files.storage.exists("img/missing.png"));
    }

    void no_promos_show_nothing()
    {
        Carousel c;
        QVERIFY(c.start({}));
        // An empty catalogue still reports that it is shown, so a screen waiting for the signal
        // isn't left hanging.
        QVERIFY(c.build());
        QVERIFY(c.promo->slide_list().isEmpty());
        QVERIFY(c.promo->dot_xs().isEmpty());
        QVERIFY(!c.promo->marker_visible());
        QVERIFY(!c.promo->loader_visible());
        QVERIFY(!c.promo->loading_arrow()->turning());
        QCOMPARE(c.world.clock.pending(), 0);
        // The middle of the strip would normally act on the shown slide; with no slide it does
        // nothing.
        c.promo->play_tap(320, 200, 640);
        QCOMPARE(c.screens->count(), 0);
    }

    void dot_rows_are_centred()
    {
        QCOMPARE(PromoMC::dot_positions(0), QList<qreal>());
        QCOMPARE(PromoMC::dot_positions(3), QList<qreal>({290, 320, 350}));
        // The first dot is at 320 - 30 * (4 - 1) / 2 = 275, and the others follow in steps of 30.
        QCOMPARE(PromoMC::dot_positions(4), QList<qreal>({275, 305, 335, 365}));
    }

    // From the second of three slides: back shows A, forward C, acting plays B's video.
    void edge_zones_data()
    {
        // The rows sit on both sides of each limit. Stepping needs x below 100 or above 540, which
        // is the width 640 less 100, together with y below 320; the limits themselves already act.
        QTest::addColumn<qreal>("x");
        QTest::addColumn<qreal>("y");
        QTest::addColumn<QString>("outcome");
        QTest::newRow("left edge, top") << 0.0 << 0.0 << "A";
        QTest::newRow("left edge, just above 320") << 99.0 << 319.0 << "A";
        QTest::newRow("x 100 is not the edge") << 100.0 << 100.0 << "act";
        QTest::newRow("middle") << 320.0 << 150.0 << "act";
        QTest::newRow("x w-100 is not the edge") << 540.0 << 100.0 << "act";
        QTest::newRow("right edge") << 541.0 << 100.0 << "C";
        QTest::newRow("right edge, just above 320") << 639.0 << 319.0 << "C";
        QTest::newRow("left edge at 320 acts") << 10.0 << 320.0 << "act";
        QTest::newRow("right edge below 320 acts") << 630.0 << 400.0 << "act";
    }
    void edge_zones()
    {
        QFETCH(qreal, x);
        QFETCH(qreal, y);
        QFETCH(QString, outcome);
        Carousel c;
        QVERIFY(c.start(rows({"A", "B", "C"})));
        QVERIFY(c.build());
        // Starting from the middle of three slides, back and forward lead to different ones. With
        // two slides both would land on the same slide.
        QCOMPARE(c.shown_text(), QString("B"));
        c.promo->play_tap(x, y, 640);
        if (outcome == "act") {
            QCOMPARE(c.screens->count(), 1);
            QCOMPARE(c.screens->at(0).at(0).toString(), SCREEN_VIDEO);
            QCOMPARE(c.world.global.video_link, QString("http://v/B.mp4"));
            QCOMPARE(c.shown_text(), QString("B"));
        } else {
            QCOMPARE(c.screens->count(), 0);
            QCOMPARE(c.shown_text(), outcome);
        }
    }

    void actions_data()
    {
        // An action is a type and an argument joined by "::". The type picks the screen, and the
        // argument becomes the link where the screen uses one.
        QTest::addColumn<QString>("manufacturer");
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("android_action");
        QTest::addColumn<QString>("screen");
        QTest::addColumn<QString>("link"); // video_link or game_link, as the screen needs
        QTest::newRow("android takes its own action")
            << "Android" << "video::http://s/a.m3u8" << "video::http://s/a.mp4" << SCREEN_VIDEO << "http://s/a.mp4";
        QTest::newRow("android without one takes the common action")
            << "Android" << "video::http://s/a.m3u8" << "" << SCREEN_VIDEO << "http://s/a.m3u8";
        // The android action names another type on purpose here: taking it by mistake would open a
        // different screen and not just another link.
        QTest::newRow("ios ignores the android action")
            << "Apple" << "video::http://s/a.m3u8" << "story::Moon" << SCREEN_VIDEO << "http://s/a.m3u8";
        QTest::newRow("game starts quick play") << "Android" << "game::drumkit" << "" << SCREEN_SELECTION_GAME
                                                << "drumkit";
        QTest::newRow("story opens the list") << "Android" << "story::Pib and the Moon" << "" << SCREEN_SELECTION_STORY
                                              << "";
        QTest::newRow("camera with no argument") << "Apple" << "camera" << "" << SCREEN_PHOTO << "";
        QTest::newRow("camera with an empty argument") << "Android" << "camera::" << "" << SCREEN_PHOTO << "";
        // An empty screen name stands for no signal at all.
        QTest::newRow("unknown type does nothing") << "Android" << "dance::now" << "" << "" << "";
    }
    void actions()
    {
        QFETCH(QString, manufacturer);
        QFETCH(QString, action);
        QFETCH(QString, android_action);
        QFETCH(QString, screen);
        QFETCH(QString, link);
        Carousel c;
        QVERIFY(c.start({PromoRow{"P", "p.png", "Go", action, android_action}}, manufacturer));
        QVERIFY(c.build());
        // The middle of the strip, outside both edge zones, so the tap runs the action.
        c.promo->play_tap(320, 150, 640);
        GlobalObject& g = c.world.global;
        if (screen.isEmpty()) {
            QCOMPARE(c.screens->count(), 0);
        } else {
            QCOMPARE(c.screens->count(), 1);
            QCOMPARE(c.screens->at(0).at(0).toString(), screen);
        }
        // The flags and links are checked in every row, including those for other screens, so an
        // action that sets something it shouldn't is caught too.
        QCOMPARE(g.quick_video, screen == SCREEN_VIDEO);
        QCOMPARE(g.quick_game, screen == SCREEN_SELECTION_GAME);
        QCOMPARE(g.video_link, screen == SCREEN_VIDEO ? link : QString());
        QCOMPARE(g.game_link, screen == SCREEN_SELECTION_GAME ? link : QString());
    }

    void rebuilds_in_the_other_language_from_stored_pictures()
    {
        Carousel c;
        QVERIFY(c.start({PromoRow{"Sea", "sea.png", "Watch", "video::http://v/sea.mp4", {}},
                         PromoRow{"Moon", "moon.png", "Read", "story::Moon", {}}}));
        // The Welsh rows name the same picture files, so the second build can take them from
        // storage.
        c.world.ship_promos("cy", {PromoRow{"Môr", "sea.png", "Gwylio", "video::http://v/sea.mp4", {}},
                                   PromoRow{"Lleuad", "moon.png", "Darllen", "story::Lleuad", {}}});
        QVERIFY(c.build());
        QCOMPARE(c.texts(), QStringList({"Sea", "Moon"}));
        // A QPointer turns null when its object is deleted, which lets the test tell a slide that
        // is only unhooked from one that is really gone.
        QPointer<PromoHolder> old_slide = c.promo->slide_list().at(0);

        c.world.global.save_language("cy");
        QVERIFY(c.build());
        QCOMPARE(c.texts(), QStringList({"Môr", "Lleuad"}));
        QCOMPARE(c.promo->slide_list().at(1)->play_btn()->btn_txt(), QString("Darllen"));
        QCOMPARE(c.shown_text(), QString("Lleuad"));
        QCOMPARE(c.promo->dot_xs().size(), 2);
        QCOMPARE(c.world.clock.pending(), 1); // one advance, not one per build
        // Still one request for each picture after two builds.
        QCOMPARE(c.world.gets("img/sea.png"), 1);
        QCOMPARE(c.world.gets("img/moon.png"), 1);

        // The old slides are gone once the event loop has run.
        QVERIFY(old_slide && !old_slide->hooked());
        // Delivers the deferred deletions by hand, as the test does not return to an event loop.
        // Until then the old slide exists but passes no taps on.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(old_slide.isNull());
    }

    void clean_up_while_loading_adds_no_slide_later()
    {
        Carousel c;
        QVERIFY(c.start(rows({"A", "B"})));
        QSignalSpy shown(c.promo.get(), &PromoMC::shown);
        // Called directly and not through build(), which would wait until the loading is over.
        c.promo->setup_text(IntroWorld::texts("en"), "en");
        QVERIFY(c.promo->loader_visible());
        QVERIFY(c.promo->loading_arrow()->turning());
        c.promo->clean_up();
        QVERIFY(!c.promo->loader_visible());
        QVERIFY(!c.promo->loading_arrow()->turning());

        // Let the server answer a later request on the same connection first.
        bool answered = false;
        Handle probe = c.world.http.get(c.world.server.url("img/b.png"), [&](const HttpResult&) { answered = true; });
        QTRY_VERIFY_WITH_TIMEOUT(answered, 10000);
        // Handles whatever is still queued, so a late picture would have had its chance to add a
        // slide before the checks.
        QCoreApplication::processEvents();
        QCOMPARE(shown.count(), 0);
        QVERIFY(c.promo->slide_list().isEmpty());
        QCOMPARE(c.world.clock.pending(), 0);
    }

    void clean_up_while_showing_stops_everything()
    {
        Carousel c;
        QVERIFY(c.start(rows({"A", "B"})));
        QVERIFY(c.build());
        // The slide is held across clean_up(), after which the carousel no longer lists it. Its
        // deletion waits for the event loop, so it can still be tapped below.
        QPointer<PromoHolder> shown = c.promo->shown_slide();
        QVERIFY(shown);
        c.promo->clean_up();
        QVERIFY(c.promo->slide_list().isEmpty());
        QVERIFY(c.promo->dot_xs().isEmpty());
        QVERIFY(!c.promo->marker_visible());
        QCOMPARE(c.world.clock.pending(), 0);
        // Time for several steps, to show that no forgotten timer acts on the emptied carousel.
        c.world.clock.advance(30000);
        // The first tap goes through the old slide and the second straight to the carousel, and
        // neither may ask for a screen.
        shown->play_tap(320, 150, 640); // a tap still on its way
        c.promo->play_tap(320, 150, 640);
        QCOMPARE(c.screens->count(), 0);
    }
};

// A core application is enough: there is no window, and QImage can make the pictures without a GUI
// application.
QTEST_GUILESS_MAIN(TestPromoMC)
#include "test_promo_mc.moc"
