/*
 * Drives the home screen through its buttons, texts, sign-in dialog and promo carousel, and checks
 * what comes out: screen requests, language toggles, the stored user id and which controls are
 * enabled. Most cases go through Home, which prepares the world, the camera answer and any stored
 * id before it builds the screen, then attaches the spies and starts it. The sign-in and shell
 * cases set up a world of their own, as they need a scripted community server or the screen
 * factory. Screen requests are compared as whole ordered lists, so an extra request fails a case
 * just as a missing one does.
 */
#include "core/cookie_object.h"
#include "core/screen_constants.h"
#include "intro_world.h"
#include "platform/camera_info.h"
#include "platform/lifecycle.h"
#include "screens/intro/screen_intro.h"
#include "platform/browser.h"
#include "platform/stage.h"
#include "screens/screen_factory.h"
#include "screens/standin/stand_in_screen.h"
#include "support/fault_peer.h"

#include <QSignalSpy>

using namespace ScreenConstants;

// The home screen's buttons, texts and welcome-back line, and its place in the shell.
class TestScreenIntro : public QObject {
    Q_OBJECT

    struct Home {
        // Declaration order matters: members are destroyed in reverse, so the spies go first, then
        // the screen, and the camera and world it was built on go last.
        IntroWorld world;
        LateCameraInfo camera;
        std::unique_ptr<ScreenIntro> screen;
        std::unique_ptr<QSignalSpy> screens;
        std::unique_ptr<QSignalSpy> toggles;

        // answer_late: the system's answer comes after the screen starts.
        explicit Home(bool has_camera = true, bool answer_late = false)
        {
            // With answer_late, has_camera is not used at all; the case calls camera.answer()
            // itself when it wants the answer to arrive.
            if (!answer_late)
                camera.answer(has_camera);
        }

        // Ships one promo, stores the user id if given, builds, texts and starts the screen.
        bool open(const QString& user_id = QString(), bool store_id = false)
        {
            // On failure screen and both spies are still null, so callers check open() before they
            // touch them.
            if (!world.start("en"))
                return false;
            world.serve_picture("p.png");
            // Both languages point at the same picture, which lets a case count downloads across a
            // language change. The link is the one the promo tap case expects to end in the game
            // list with "drumkit".
            world.ship_promos("en", {PromoRow{"P", "p.png", "Go", "game::drumkit", {}}});
            world.ship_promos("cy", {PromoRow{"P cy", "p.png", "Mynd", "game::drumkit", {}}});
            // store_id is separate from user_id so that a stored empty id can be told apart from
            // nothing stored. The id is written before the screen exists, so it is there whenever
            // the screen reads it.
            if (store_id)
                CookieObject(world.global, world.global.storage_dir()).save_userid(user_id);
            ScreenIntro::Services services{world.global, world.files, world.http, world.clock, camera, world.server.url()};
            // Set by name because the browser, monitor factory and community address that come
            // before it keep their defaults here.
            services.gate = &world.open_gate.gate;
            screen = std::make_unique<ScreenIntro>(services);
            // The spies are attached before the texts and init, so a signal sent while starting up
            // would be counted too.
            screens = std::make_unique<QSignalSpy>(screen.get(), &Screen::new_screen_event);
            toggles = std::make_unique<QSignalSpy>(screen.get(), &Screen::change_lang);
            screen->setup_text(IntroWorld::texts("en"), "en");
            screen->init();
            return true;
        }
        bool carousel_shown()
        {
            // Returns at once if a slide is already up; otherwise it runs the event loop for up to
            // 15 s, which lets the picture arrive from the test server.
            PromoMC* p = screen->promo_mc();
            QSignalSpy shown(p, &PromoMC::shown);
            return p->showing() || shown.wait(15000);
        }
        QStringList asked() const
        {
            QStringList out;
            for (const QList<QVariant>& call : *screens)
                out << call.at(0).toString();
            return out;
        }
    };

    // Presses each of the five buttons the way the view does (release over it, then click).
    static void press_all(ScreenIntro& s)
    {
        // Every button gets both a pointer-up and a click, so the photo button, which acts on the
        // first, and the others, which act on the second, each act once. The sign-in button is
        // left out, since it opens a dialog instead.
        for (BasicButton* b : {s.photo_btn(), s.video_btn(), s.game_btn(), s.story_btn(), s.lang_btn()}) {
            b->pointer_over();
            b->pointer_up();
            b->click();
        }
    }

private slots:
    void sections_and_language_act_on_their_input()
    {
        Home h;
        QVERIFY(h.open());
        ScreenIntro& s = *h.screen;
        QCOMPARE(s.photo_opacity(), 1.0);
        QVERIFY(s.photo_btn()->enabled());

        // The photo button acts on pointer-up only; the others on a click.
        s.photo_btn()->click();
        QCOMPARE(h.asked(), QStringList());
        s.photo_btn()->pointer_up();
        s.video_btn()->pointer_up();
        // Two pointer-ups give one request: the video button's adds nothing.
        QCOMPARE(h.asked(), QStringList({SCREEN_PHOTO}));

        s.video_btn()->click();
        s.game_btn()->click();
        s.story_btn()->click();
        // The spy is not cleared between steps, so the photo request from above stays at the head
        // of the list.
        QCOMPARE(h.asked(), QStringList({SCREEN_PHOTO, SCREEN_SELECTION_VIDEO, SCREEN_SELECTION_GAME,
                                         SCREEN_SELECTION_STORY}));
        QCOMPARE(h.toggles->count(), 0);
        s.lang_btn()->click();
        QCOMPARE(h.toggles->count(), 1);

        // The sign-in button changes no screen: it opens the sign-in dialog.
        s.signin_btn()->pointer_up();
        s.signin_btn()->click();
        QCOMPARE(h.screens->count(), 4);
        QCOMPARE(h.toggles->count(), 1);
        QVERIFY(s.login_box()->shown());
    }

    void without_a_camera_the_photo_button_is_off_and_the_others_work()
    {
        Home h(false);
        QVERIFY(h.open());
        ScreenIntro& s = *h.screen;
        QVERIFY(!s.photo_btn()->enabled());
        QCOMPARE(s.photo_opacity(), ScreenIntro::NO_CAMERA_OPACITY);
        press_all(s);
        // The photo button is pressed first but, being disabled, leaves no entry; the single
        // toggle comes from the language button.
        QCOMPARE(h.asked(), QStringList({SCREEN_SELECTION_VIDEO, SCREEN_SELECTION_GAME, SCREEN_SELECTION_STORY}));
        QCOMPARE(h.toggles->count(), 1);
    }

    // The camera question is answered after the home screen is up: the button follows.
    void photo_button_follows_a_late_camera_answer()
    {
        Home h(true, true);
        QVERIFY(h.open());
        ScreenIntro& s = *h.screen;
        // Until an answer comes, the screen behaves as if there were no camera.
        QVERIFY(!s.photo_btn()->enabled());
        QCOMPARE(s.photo_opacity(), ScreenIntro::NO_CAMERA_OPACITY);
        h.camera.answer(true);
        QVERIFY(s.photo_btn()->enabled());
        QCOMPARE(s.photo_opacity(), 1.0);
        press_all(s);
        // The photo button is pressed first, so its request has to be the first one. value(0)
        // gives an empty string if there is none, so the compare fails instead of running off the
        // list.
        QCOMPARE(h.asked().value(0), SCREEN_PHOTO);
        // The screen object outlives clean_up(), so the second answer comes while it still exists
        // and must leave the button off.
        s.clean_up();
        h.camera.answer(true);
        QVERIFY(!s.photo_btn()->enabled()); // no longer listening
    }

    void after_clean_up_no_button_acts()
    {
        Home h;
        QVERIFY(h.open());
        // The carousel has to be up before leaving; otherwise the tap below could do nothing
        // merely because no slide had loaded.
        QVERIFY(h.carousel_shown());
        h.screen->clean_up();
        press_all(*h.screen);
        // The same tap opens the game list in promo_screen_changes_bubble_through_the_screen, so
        // its silence here comes from clean_up().
        h.screen->promo_mc()->play_tap(320, 150, 640);
        QCOMPARE(h.screens->count(), 0);
        QCOMPARE(h.toggles->count(), 0);
        for (BasicButton* b : {h.screen->photo_btn(), h.screen->video_btn(), h.screen->game_btn(),
                               h.screen->story_btn(), h.screen->lang_btn(), h.screen->signin_btn()})
            QVERIFY(!b->enabled());
        h.screen->signin_btn()->click();
        QVERIFY(!h.screen->login_box()->shown());
        // The dialog can still be asked after leaving, but its input field is gone and the
        // accessor gives null.
        QVERIFY(!h.screen->login_box()->username_field());
        QVERIFY(h.screen->promo_mc()->slide_list().isEmpty());
        // A timer left on the manual clock would mean something could still fire into a screen
        // that has been left.
        QCOMPARE(h.world.clock.pending(), 0);
    }

    void welcome_back_line_data()
    {
        // An empty english or welsh text means that the line must be hidden in that language.
        QTest::addColumn<bool>("store");
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("english");
        QTest::addColumn<QString>("welsh");
        QTest::newRow("nothing stored") << false << "" << "" << "";
        QTest::newRow("empty id") << true << "" << "" << "";
        // The Welsh greeting here ends in a space, as copies stored from older catalogues do.
        QTest::newRow("stored id") << true << "sam7" << "Welcome back: sam7" << "Croeso nôl sam7";
    }
    // Starts in English and re-texts the same screen in Welsh, so it covers both the first
    // greeting and a language change: a shown line is rewritten and a hidden one stays hidden.
    void welcome_back_line()
    {
        QFETCH(bool, store);
        QFETCH(QString, id);
        QFETCH(QString, english);
        QFETCH(QString, welsh);
        Home h;
        QVERIFY(h.open(id, store));
        WelcomeBackClip* line = h.screen->welcome_back_mc();
        QCOMPARE(line->visible(), !english.isEmpty());
        // A hidden line must not take presses either.
        QCOMPARE(line->mouse_enabled(), !english.isEmpty());
        if (line->visible())
            QCOMPARE(line->btn_txt(), english);
        h.screen->setup_text(IntroWorld::texts("cy"), "cy");
        QCOMPARE(line->visible(), !welsh.isEmpty());
        if (line->visible())
            QCOMPARE(line->btn_txt(), welsh);
    }

    // Signed out, the sign-in button opens the dialog and a correct check stores the user, whom
    // the welcome line greets from then on; signed in, the button reads "sign out" and asks first.
    void signs_in_and_out()
    {
        FaultPeer community;
        // The answer names "Gwen" while the case types "gwen", so the later compares show that the
        // name kept is the server's spelling, not the typed one.
        community.on("/community/api/check_credentials.xml",
                     {FaultPeer::response("200 OK", "<credentials for_user=\"Gwen\"><correct>true</correct></credentials>")});
        IntroWorld world;
        QVERIFY(world.start("en"));
        world.ship_promos("en", {});
        world.ship_promos("cy", {});
        LateCameraInfo camera;
        camera.answer(true);
        RecordingBrowser browser;
        const UrlMonitorFactory monitors = [&] { return std::make_unique<HttpUrlMonitor>(world.http, world.clock); };
        // Called twice on the same world and storage, which stands for opening the home screen
        // again later.
        const auto build = [&] {
            auto s = std::make_unique<ScreenIntro>(ScreenIntro::Services{world.global, world.files, world.http,
                                                                         world.clock, camera, world.server.url(), &browser,
                                                                         monitors, community.url("/community/"),
                                                                         &world.open_gate.gate});
            s->setup_text(IntroWorld::texts("en"), "en");
            s->init();
            return s;
        };
        // Makes a new CookieObject for each look, so no check leans on one created before the id
        // changed.
        const auto stored = [&] { return CookieObject(world.global, world.storage_dir.path()).userid(); };
        auto home = build();
        LoginMessageBox* box = home->login_box();
        QCOMPARE(home->signin_btn()->btn_txt(), QString("Sign in"));
        home->signin_btn()->click();
        QVERIFY(box->shown());
        // Signed out there is nothing to confirm, so the question box stays closed.
        QVERIFY(!home->msg_box()->shown());

        // Cancelled: nothing stored.
        box->cancel_btn()->click();
        QVERIFY(!box->shown());
        QCOMPARE(stored(), QString());

        home->signin_btn()->click();
        for (NativeText* field : {box->username_field(), box->password_field()}) {
            field->set_color(LoginMessageBox::TEXT_DARK);
            field->set_text("gwen");
        }
        box->ok();
        // The check runs over HTTP, so this keeps the event loop going until the dialog closes.
        // The compares below rely on that: by then the user has been stored.
        QTRY_VERIFY(!box->shown());
        QCOMPARE(stored(), QString("Gwen"));
        QCOMPARE(world.global.username, QString("Gwen"));
        // The screen that is already open changes its greeting and button; no rebuild is needed.
        QVERIFY(home->welcome_back_mc()->visible());
        QCOMPARE(home->welcome_back_mc()->btn_txt(), QString("Welcome back: Gwen"));
        QCOMPARE(home->signin_btn()->btn_txt(), QString("Sign out"));

        // The next home screen (after a restart as well) greets them.
        home->clean_up();
        // Clearing the name in memory leaves only the stored id, as after a restart; the new
        // screen has to bring the name back from it.
        world.global.username.clear();
        home = build();
        // The earlier pointer belonged to the screen just destroyed, so the dialog must be fetched
        // again.
        box = home->login_box();
        QCOMPARE(world.global.username, QString("Gwen"));
        QCOMPARE(home->welcome_back_mc()->btn_txt(), QString("Welcome back: Gwen"));
        home->setup_text(IntroWorld::texts("cy"), "cy");
        QCOMPARE(home->signin_btn()->btn_txt(), QString("Logio allan"));
        // Back to English, because the question's title is compared in English below.
        home->setup_text(IntroWorld::texts("en"), "en");

        // Signing out asks first; "no" keeps the user.
        home->signin_btn()->click();
        QVERIFY(!box->shown());
        SimpleMessageBox* question = home->msg_box();
        QVERIFY(question->shown());
        QCOMPARE(question->msg_title(), QString("Sign out?"));
        QCOMPARE(question->msg_txt(), QString("Gwen"));
        question->cancel_btn()->click();
        QCOMPARE(stored(), QString("Gwen"));
        QVERIFY(home->welcome_back_mc()->visible());

        // The same question box opens a second time, so the pointer taken above is still good;
        // this time the answer is yes.
        home->signin_btn()->click();
        question->ok_btn()->click();
        QVERIFY(!question->shown());
        QCOMPARE(stored(), QString());
        QCOMPARE(world.global.username, QString());
        QVERIFY(!home->welcome_back_mc()->visible());
        QCOMPARE(home->signin_btn()->btn_txt(), QString("Sign in"));
        // Signed out again, the button goes back to opening the dialog without asking first.
        home->signin_btn()->click();
        QVERIFY(box->shown());
        QVERIFY(browser.urls.isEmpty());
    }

    void texts_follow_the_language()
    {
        Home h;
        QVERIFY(h.open());
        ScreenIntro& s = *h.screen;
        QCOMPARE(s.lang_btn()->btn_txt(), QString("Cymraeg"));
        QCOMPARE(s.signin_txt(), QString("Sign in"));
        QCOMPARE(s.signout_txt(), QString("Sign out"));
        QCOMPARE(s.welcome_back_text(), QString("Welcome back:"));
        QVERIFY(h.carousel_shown());

        // A toggle in the shell changes both the saved language and the texts, so both are changed
        // here.
        h.world.global.save_language("cy");
        s.setup_text(IntroWorld::texts("cy"), "cy");
        QCOMPARE(s.lang_btn()->btn_txt(), QString("English"));
        QCOMPARE(s.signin_txt(), QString("Logio mewn"));
        QCOMPARE(s.signout_txt(), QString("Logio allan"));
        QCOMPARE(s.welcome_back_text(), QString("Croeso nôl"));
        // The carousel is waited for again, since the Welsh promo may not be up yet right after
        // the texts change.
        QVERIFY(h.carousel_shown());
        QCOMPARE(s.promo_mc()->shown_slide()->promo_txt(), QString("P cy"));
        // Both promos use p.png, so the count stays at one only if the Welsh slide reuses the
        // picture already fetched.
        QCOMPARE(h.world.gets("img/p.png"), 1);
    }

    void promo_screen_changes_bubble_through_the_screen()
    {
        Home h;
        QVERIFY(h.open());
        QVERIFY(h.carousel_shown());
        h.screen->promo_mc()->play_tap(320, 150, 640);
        QCOMPARE(h.asked(), QStringList({SCREEN_SELECTION_GAME}));
        // The link "game::drumkit" is taken apart: "game" leads to the game list, "drumkit"
        // becomes game_link, and quick_game is set.
        QVERIFY(h.world.global.quick_game);
        QCOMPARE(h.world.global.game_link, QString("drumkit"));
    }

    // The factory in the shell: the real home screen, stand-ins for the other six, and the
    // language toggle re-texting the same home screen.
    void app_screens_in_the_shell()
    {
        IntroWorld world;
        QVERIFY(world.start("en"));
        world.ship_promos("en", {});
        world.ship_promos("cy", {});
        FixedCameraInfo camera(true);
        ManualLifecycle lifecycle;
        Stage stage;
        RecordingBrowser browser;
        const ScreenFactory factory = app_screens(
            ScreenServices{world.global, world.files, world.http, world.clock, camera, world.server.url(), stage, {},
                           browser, world.monitors.factory(), QUrl(), nullptr, nullptr, {}, nullptr,
                           &world.open_gate.gate});
        for (const QString& name : ScreenConstants::all()) {
            std::unique_ptr<Screen> screen = factory(name);
            QVERIFY(screen);
            QCOMPARE(screen->slug(), name);
            QCOMPARE(qobject_cast<ScreenIntro*>(screen.get()) != nullptr, name == SCREEN_INTRO);
            // No listed name may give a StandInScreen, so another class has to serve each of them.
            QVERIFY(!qobject_cast<StandInScreen*>(screen.get()));
        }
        // An unknown name gives null rather than some default screen.
        QVERIFY(!factory("screen_nowhere"));

        Main shell(Main::Services{world.global, lifecycle, nullptr, "", factory,
                                  GlobalObject::Setup{world.storage_dir.path(), "Android", world.server.url(), {}}});
        // Texts for both languages are in place before the first screen opens, so the toggle below
        // has Welsh to switch to.
        shell.init([](Main& m) {
            m.set_language_texts(IntroWorld::texts("en"), IntroWorld::texts("cy"));
            m.update_lang();
            m.change_screen(SCREEN_INTRO);
        });
        auto* home = qobject_cast<ScreenIntro*>(shell.current_screen());
        QVERIFY(home);
        home->lang_btn()->click();
        QCOMPARE(world.global.language(), QString("cy"));
        // The same pointer shows that the toggle kept the screen and did not build a new one.
        QCOMPARE(shell.current_screen(), home);
        QCOMPARE(home->lang_btn()->btn_txt(), QString("English"));
        // home is read once more after the shell has moved on, so the last check relies on the
        // left screen still existing at that point.
        home->video_btn()->click();
        QCOMPARE(shell.current_slug(), SCREEN_SELECTION_VIDEO);
        QVERIFY(!home->video_btn()->enabled()); // cleaned up on the way out
    }
};

// Runs on a QCoreApplication, so the cases need no display. The .moc include below is required
// because the Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(TestScreenIntro)
#include "test_screen_intro.moc"
