/*
 * Drives the home screen as a user would: a Window builds the real shell on a QML engine, sends
 * mouse, touch and key events into it, then checks visible QML items against the state of the C++
 * screen. The carousel's timing runs on a manual clock, so tests step it by hand, while pictures
 * and signals arrive through the real event loop. Each test first prepares catalogues, pictures
 * and language, because open() builds the screen from them. Items are looked up by object name
 * among the visible ones, so a failed lookup can mean hidden as well as absent.
 */
#include "support/open_gate.h"
#include "support/shell_window.h"
#include "core/catalogue/catalogue.h"
#include "core/cookie_object.h"
#include "core/screen_constants.h"
#include "intro_world.h"
#include "support/test_server.h"
#include "platform/browser.h"
#include "platform/camera_info.h"
#include "platform/lifecycle.h"
#include "platform/stage.h"
#include "screens/intro/screen_intro.h"
#include "screens/screen_factory.h"
#include "shell/main_shell.h"

#include <QDir>
#include <QFile>
#include <QFont>
#include <QGuiApplication>
#include <QJSValue>
#include <QPainter>
#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QQuickItem>
#include <QQuickWindow>
#include <memory>

using namespace ScreenConstants;

// The home screen in the real window, offscreen: taps through the view, labels that fit in both
// languages with the shipped catalogues. With PIB_SHOT_DIR set, the renders are written there.
class TestIntroView : public QObject {
    Q_OBJECT

    struct Window {
        // Members are destroyed in reverse order, so the engine and its QML go first, then the
        // shell, and last the services the shell was given. Moving the engine or the shell above
        // these would leave them with dangling references during teardown.
        FixedCameraInfo camera;
        // Qt's own key events through the real lifecycle, or a lifecycle of the test's.
        std::unique_ptr<AppLifecycle> lifecycle;
        // Shared by the screens and the shell window: open() passes this one object to both.
        Stage stage;
        RecordingBrowser browser;
        OpenGate open_gate;
        std::unique_ptr<Main> shell;
        QQmlApplicationEngine engine;
        // Null until open() has run, so find() and tap() may only be used after it has succeeded.
        QQuickWindow* window = nullptr;

        // The first arm is converted to the base pointer by hand, because the two arms of a
        // conditional need a common type and the two derived pointers have none.
        explicit Window(bool has_camera, bool qt_keys = false)
            : camera(has_camera),
              lifecycle(qt_keys ? std::unique_ptr<AppLifecycle>(std::make_unique<QtLifecycle>())
                                : std::make_unique<ManualLifecycle>())
        {
        }

        // Opens the home screen and, unless told not to, waits for its carousel to show.
        bool open(GlobalObject& global, const Files& files, Http& http, Clock& clock, const QUrl& kelpo,
                  const QDomDocument& en, const QDomDocument& cy, bool wait = true)
        {
            // The shell is made before the window, which is built around it. The setup repeats the
            // platform the global object already has, so a world started as "Apple" stays ios here
            // too.
            shell = std::make_unique<Main>(Main::Services{
                global, *lifecycle, nullptr, "", app_screens(ScreenServices{global, files, http, clock, camera, kelpo, stage, {},
                                                                 browser, {}, QUrl(), nullptr, nullptr, {}, nullptr,
                                                                 &open_gate.gate}),
                GlobalObject::Setup{global.storage_dir(), global.platform() == GlobalObject::IOS ? "Apple" : "Android",
                                    kelpo, {}}});
            window = open_shell_window(engine, *shell, stage);
            if (!window)
                return false;
            // The texts are handed over and the language applied before the change to the home
            // screen, so that the screen is created with its texts in place.
            shell->init([&](Main& m) {
                m.set_language_texts(en, cy);
                m.update_lang();
                m.change_screen(SCREEN_INTRO);
            });
            // With wait false this succeeds as soon as the home screen is current, which lets a
            // test look at the loading state before the carousel shows.
            return home() && (!wait || shown());
        }
        // Looked up afresh on each call, since leaving and returning replaces the screen. It is
        // null while another screen is current, so don't keep the result across a screen change.
        ScreenIntro* home() const { return qobject_cast<ScreenIntro*>(shell->current_screen()); }
        bool shown()
        {
            if (!home())
                return false;
            // A carousel that already shows has sent its signal before this spy existed, so
            // waiting alone would run into the 15 second limit; showing() is asked first.
            QSignalSpy spy(home()->promo_mc(), &PromoMC::shown);
            return home()->promo_mc()->showing() || spy.wait(15000);
        }
        // The first visible item of that name.
        QQuickItem* find(const QString& name, QQuickItem* from = nullptr) const
        {
            // Without a starting item the search covers the whole window. Give one where a name
            // occurs more than once, as "ok_btn" does in the message box and in the sign-in
            // dialog.
            return visible_item(from ? from : window->contentItem(), name);
        }
        // The point is in the item's own coordinates and is mapped to the window, so the click
        // passes through normal hit testing and lands on whatever lies on top there.
        void tap(QQuickItem* item, QPointF at)
        {
            QTest::mouseClick(window, Qt::LeftButton, {}, item->mapToScene(at).toPoint());
        }
        // Taps the middle of the item. A failed check here returns from this helper only: the test
        // is marked as failed, but the caller runs on.
        void tap(const QString& name)
        {
            QQuickItem* item = find(name);
            QVERIFY2(item, qPrintable(name));
            tap(item, QPointF(item->width() / 2, item->height() / 2));
        }
    };

    static void shoot(QQuickWindow* window, const QString& name) { QVERIFY(save_shot(window, name)); }

    // A stand-in banner for a picture not generated yet.
    static QByteArray placeholder_jpeg(QColor colour)
    {
        // Same role as a generated banner: the slide gets a picture it can decode, so the label
        // checks can run when the generated images are absent.
        QImage image(640, 300, QImage::Format_RGB32);
        image.fill(colour);
        QPainter p(&image);
        p.setBrush(colour.lighter(130));
        p.setPen(Qt::NoPen);
        p.drawEllipse(QPoint(420, 150), 120, 120);
        // The painter is still in scope, so it is ended explicitly before the image is encoded
        // below.
        p.end();
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "JPG");
        return bytes;
    }

    // A file that can't be opened gives an empty document, so the problem shows up later as empty
    // label texts and not here.
    static QDomDocument shipped(const QString& name)
    {
        QFile f(QStringLiteral(PIB_DATA_DIR "/xml/") + name + ".xml");
        return f.open(QIODevice::ReadOnly) ? Catalogue::parse(f.readAll()) : QDomDocument();
    }

private slots:
    // Runs once before the first test. Label widths depend on the font, so it has to be set before
    // a window lays out its text.
    void initTestCase() { QGuiApplication::setFont(QFont(QStringLiteral("Andika"))); }

    void taps_reach_the_screen_and_the_carousel()
    {
        IntroWorld world;
        QVERIFY(world.start("en"));
        world.serve_picture("a.png", Qt::yellow);
        world.serve_picture("b.png", Qt::magenta);
        world.ship_promos("en", {PromoRow{"Song A", "a.png", "Watch", "video::http://v/a.mp4", {}},
                                 PromoRow{"Song B", "b.png", "Watch", "video::http://v/b.mp4", {}}});
        Window w(false);
        // Not waiting keeps the loading arrow on screen: the pictures still have to come from the
        // server, which needs the event loop to run.
        QVERIFY(w.open(world.global, world.files, world.http, world.clock, world.server.url(),
                       IntroWorld::texts("en"), IntroWorld::texts("cy"), false));
        ScreenIntro* home = w.home();
        QVERIFY(w.find("loading_arrow"));
        QVERIFY(!w.find("PromoHolder"));
        shoot(w.window, "home-loading");
        QVERIFY(w.shown());
        QVERIFY(!w.find("loading_arrow"));
        QVERIFY(!w.find("welcome_back_mc")); // no user id stored
        shoot(w.window, "home-no-camera");

        // The shown slide draws its stored picture; the marker sits on its dot.
        QQuickItem* slide = w.find("PromoHolder");
        QVERIFY(slide);
        // Searched below the shown slide, because the other slide has an item of the same name.
        auto* picture = slide->findChild<QQuickItem*>("picture");
        QTRY_COMPARE(picture->property("status").toInt(), 1); // Image.Ready, decoded off the UI thread
        QCOMPARE(picture->width(), 60.0);                  // at its own size
        QQuickItem* marker = w.find("PromoCircleFill");
        // Two dots stand at 305 and 335, and the second slide is shown first, so the marker's
        // centre is at 335.
        QCOMPARE(marker->x() + marker->width() / 2, 335.0);
        // The served PNG is one flat colour and PNG is lossless, so a pixel 5 in from the corner
        // must match exactly. This proves that the picture is really painted, not just loaded.
        QCOMPARE(w.window->grabWindow().pixelColor(w.find("picture")->mapToScene({5, 5}).toPoint()),
                 QColor(Qt::magenta));

        // Left edge of the slide steps back; its middle plays.
        QQuickItem* play = w.find("play_btn");
        // x 40 is inside the 100 wide left edge and y 150 is above 320, so this tap steps back and
        // does not play.
        w.tap(play, {40, 150});
        QCOMPARE(home->promo_mc()->shown_slide()->promo_txt(), QString("Song A"));
        QCOMPARE(w.find("PromoCircleFill")->x() + 11, 305.0);

        // No camera: the photo tile is half transparent and does nothing.
        QCOMPARE(w.find("photo_btn")->opacity(), 0.5);
        w.tap("photo_btn");
        QCOMPARE(w.shell->current_slug(), SCREEN_INTRO);

        // Going to the game list and back makes a new home screen, so the carousel loads again and
        // has to be waited for before the next tap.
        w.tap("game_btn");
        QCOMPARE(w.shell->current_slug(), SCREEN_SELECTION_GAME);
        w.tap("back_btn");
        QCOMPARE(w.shell->current_slug(), SCREEN_INTRO);
        QVERIFY(w.shown());
        // The new carousel starts on its second slide again, whatever was shown before. The tap in
        // the middle therefore plays Song B, not Song A.
        w.tap("play_btn");
        QCOMPARE(w.shell->current_slug(), SCREEN_VIDEO);
        QCOMPARE(world.global.video_link, QString("http://v/b.mp4"));
        QCOMPARE(world.gets("img/a.png"), 1); // the second home screen built from stored copies
    }

    // A finger on the strip, by mouse or by touch, holds the shown slide however long it stays
    // down; lifted off the strip (so no tap), the step waits a moment more.
    void a_finger_on_the_strip_holds_it_data()
    {
        QTest::addColumn<bool>("touch");
        QTest::newRow("mouse") << false;
        QTest::newRow("touch") << true;
    }
    void a_finger_on_the_strip_holds_it()
    {
        // Both rows run the same steps and differ only in how press, move and release are sent.
        QFETCH(bool, touch);
        IntroWorld world;
        QVERIFY(world.start("cy"));
        world.serve_picture("a.png", Qt::yellow);
        world.serve_picture("b.png", Qt::magenta);
        world.ship_promos("cy", {PromoRow{"Darllen", "a.png", "Darllen", "story::", {}},
                                 PromoRow{"Cân", "b.png", "Gwylio", "video::http://v/b.mp4", {}}});
        Window w(true);
        QVERIFY(w.open(world.global, world.files, world.http, world.clock, world.server.url(), IntroWorld::texts("en"),
                       IntroWorld::texts("cy")));
        PromoMC* promo = w.home()->promo_mc();
        QCOMPARE(promo->shown_slide()->promo_txt(), QString("Cân"));
        // One second short of the 7 second step, so without a hold the slide would change soon
        // after the press.
        world.clock.advance(6000);

        QQuickItem* face = w.find("play_btn_face");
        QVERIFY(face);
        // Both points are worked out before the press, in window coordinates, as the event
        // functions expect.
        const QPoint on = face->mapToScene({face->width() / 2, face->height() / 2}).toPoint();
        const QPoint off = w.find("game_btn")->mapToScene({10, 10}).toPoint();
        // Owned by the test and left null in the mouse row, where it isn't used.
        const std::unique_ptr<QPointingDevice> device(touch ? QTest::createTouchDevice() : nullptr);
        QPointingDevice* finger = device.get();
        if (touch) {
            // The temporary sequence sends its event when it is destroyed at the end of the
            // statement. That is why move and release are two statements further down: they must
            // arrive as two events.
            QTest::touchEvent(w.window, finger).press(0, on, w.window);
        } else {
            QTest::mousePress(w.window, Qt::LeftButton, {}, on);
        }
        // A minute would hold several 7 second steps, so an unchanged slide shows that the timer
        // is really held and not just delayed once.
        world.clock.advance(60000);
        QCOMPARE(promo->shown_slide()->promo_txt(), QString("Cân"));
        // The same item must still be the visible one; a rebuilt or swapped slide would give a
        // different pointer.
        QVERIFY(w.find("play_btn_face") == face);
        shoot(w.window, QString("home-strip-held-%1").arg(touch ? "touch" : "mouse"));
        if (touch) {
            QTest::touchEvent(w.window, finger).move(0, off, w.window);
            QTest::touchEvent(w.window, finger).release(0, off, w.window);
        } else {
            QTest::mouseMove(w.window, off);
            QTest::mouseRelease(w.window, Qt::LeftButton, {}, off);
        }
        // The finger came up over the game button but was pressed elsewhere, so neither the slide
        // nor the game button may take it as a tap.
        QCOMPARE(w.shell->current_slug(), SCREEN_INTRO);
        // The two advances pin the exact moment: nothing one millisecond early, then the step.
        // From the second of two slides the step wraps round to the first.
        world.clock.advance(PromoMC::HOLD_AFTER_TOUCH_MS - 1);
        QCOMPARE(promo->shown_slide()->promo_txt(), QString("Cân"));
        world.clock.advance(1);
        QCOMPARE(promo->shown_slide()->promo_txt(), QString("Darllen"));
        QCOMPARE(w.shell->current_slug(), SCREEN_INTRO);
    }

    // The shipped catalogues with their pictures stored: every label fits, in both languages.
    void shipped_home_in_both_languages_data()
    {
        QTest::addColumn<QString>("language");
        QTest::newRow("cy") << "cy";
        QTest::newRow("en") << "en";
    }
    void shipped_home_in_both_languages()
    {
        QFETCH(QString, language);
        QTemporaryDir storage;
        for (const QString& name : {QStringLiteral("promo_sea.jpg"), QStringLiteral("promo_moon.jpg")}) {
            QFile generated(QStringLiteral(PIB_CONTENT_IMG_DIR "/") + name);
            const QByteArray bytes = generated.open(QIODevice::ReadOnly)
                                         ? generated.readAll()
                                         : placeholder_jpeg(name.contains("sea") ? QColor("#3aa0e0") : QColor("#3a3a8a"));
            // Stored under img/ before the home screen is made, so the carousel finds the pictures
            // in storage; this test starts no content server.
            QVERIFY(write_file(storage.path(), "img/" + name, bytes));
        }
        ScriptedMonitors monitors;
        GlobalObject global(monitors.factory());
        const QUrl kelpo("http://127.0.0.1:8765/"); // the shipped catalogues' server
        global.init({storage.path(), "Android", kelpo, {}});
        // Language and user id are saved before the window opens, because the home screen picks
        // its texts and its signed-in state from them. Without the user id there would be no
        // welcome label to measure.
        global.save_language(language);
        CookieObject(global, storage.path()).save_userid("Seren");
        const Files files{FileArea(PIB_DATA_DIR, false), FileArea(storage.path(), true)};
        Http http(1000);
        ManualClock clock;

        Window w(true);
        QVERIFY(w.open(global, files, http, clock, kelpo, shipped("language_en"), shipped("language_cy")));
        // A promo whose picture fails to load is left out of the list, so two slides also prove
        // that both stored pictures were usable.
        QCOMPARE(w.home()->promo_mc()->slide_list().size(), 2);

        // Every label on the screen, on every slide.
        QList<QQuickItem*> labels{w.find("lang_btn")->findChild<QQuickItem*>("btn_txt"),
                                  w.find("welcome_back_mc")->findChild<QQuickItem*>("btn_txt"),
                                  w.find("signin_btn")->findChild<QQuickItem*>("btn_txt")};
        // findChildren also returns hidden items, unlike find(), so the labels of the slide that
        // is not showing are measured as well.
        for (QQuickItem* holder : w.find("promo_mc")->findChildren<QQuickItem*>("PromoHolder"))
            labels << holder->findChild<QQuickItem*>("promo_txt") << holder->findChild<QQuickItem*>("btn_txt");
        // The checks inside return from the lambda only, so each caller has to ask
        // currentTestFailed() before it goes on.
        const auto fit = [](const QList<QQuickItem*>& labels) {
            for (QQuickItem* label : labels) {
                QVERIFY(label);
                const QString text = label->property("text").toString();
                QVERIFY2(!text.isEmpty(), qPrintable(label->objectName()));
                QVERIFY2(!label->property("truncated").toBool(), qPrintable(text));
                // Half a pixel of slack allows for fractional text widths.
                QVERIFY2(label->property("contentWidth").toReal() <= label->width() + 0.5, qPrintable(text));
                // Reads the size the text is really drawn at, so a label that only fits because it
                // was shrunk below 18 pixels fails too.
                const int px = label->property("fontInfo").value<QJSValue>().property("pixelSize").toInt();
                QVERIFY2(px >= 18, qPrintable(QString("%1: %2 px").arg(text).arg(px)));
            }
        };
        fit(labels);
        if (QTest::currentTestFailed())
            return;
        // The language button names the language it switches to, so English shows "Cymraeg" and
        // Welsh shows "English".
        QCOMPARE(labels.at(0)->property("text").toString(), language == "en" ? QString("Cymraeg") : QString("English"));
        // With a stored user id the sign-in button carries the sign-out text, taken here from the
        // same catalogue the screen was given.
        QCOMPARE(labels.at(2)->property("text").toString(), shipped("language_" + language).documentElement()
                                                                 .firstChildElement("signout_btn").text());

        shoot(w.window, "home-" + language);

        // Signed in, the sign-in button asks before signing out; signed out, it opens the dialog.
        // Neither box is made before it is first shown.
        QVERIFY(!w.window->findChild<QObject*>("msg_box") && !w.window->findChild<QObject*>("login_box"));
        w.tap("signin_btn");
        QQuickItem* question = w.find("msg_box");
        QVERIFY(question);
        shoot(w.window, "signout-" + language);
        // Confirming signs the user out, which removes the welcome label and makes the next tap on
        // the same button open the dialog.
        w.tap(w.find("ok_btn", question), {20, 20});
        QVERIFY(!w.find("welcome_back_mc"));
        w.tap("signin_btn");
        QQuickItem* dialog = w.find("login_box");
        QVERIFY(dialog);
        QVERIFY(w.find("input", dialog));
        QList<QQuickItem*> dialog_labels{w.find("username_lbl", dialog), w.find("password_lbl", dialog)};
        for (const char* button : {"ok_btn", "cancel_btn", "register_btn"})
            dialog_labels << w.find(button, dialog)->findChild<QQuickItem*>("btn_txt");
        // The dialog can only be measured now, since its items do not exist before its first
        // showing.
        fit(dialog_labels);
        if (QTest::currentTestFailed())
            return;
        shoot(w.window, "signin-" + language);
        w.tap(w.find("cancel_btn", dialog), {20, 20});
        QVERIFY(!w.find("login_box"));
        if (language == "en") {
            w.home()->promo_mc()->next_slide();
            shoot(w.window, "home-en-slide2");
            QQuickItem* background = w.window->findChild<QQuickItem*>("background");
            QVERIFY(background);
            // Sets the background's frame directly on the QML item, so the renders need neither
            // another catalogue nor a new screen.
            for (int frame : {2, 3, 4}) {
                background->setProperty("frame", frame);
                shoot(w.window, QString("home-en-season%1").arg(frame));
            }
            // The frames alone, as the other screens see them.
            w.window->findChild<QQuickItem*>("screen_loader")->setVisible(false);
            for (int frame : {1, 2, 3, 4}) {
                background->setProperty("frame", frame);
                shoot(w.window, QString("season%1").arg(frame));
            }
        }
    }

    // On android, with Qt's own keys: typing the password leaves no key in the trace, and the
    // device's back key closes the sign-in dialog before it closes the app.
    void back_key_closes_the_sign_in_dialog_first()
    {
        IntroWorld world;
        QVERIFY(world.start("cy"));
        // Empty catalogues leave the carousel with no pictures to fetch, so nothing from it gets
        // in the way of the dialog.
        world.ship_promos("en", {});
        world.ship_promos("cy", {});
        Window w(true, true);
        QVERIFY(w.open(world.global, world.files, world.http, world.clock, world.server.url(), shipped("language_en"),
                       shipped("language_cy"), false));
        w.tap("signin_btn");
        QQuickItem* dialog = w.find("login_box");
        QVERIFY(dialog);
        // The second visible input is the password field. value() gives null when there are fewer
        // than two, which the next check catches.
        QQuickItem* password = visible_items(dialog, "input").value(1);
        QVERIFY(password);
        // Starts collecting only now, so the lines checked below come from the tap and the typing.
        TraceCapture traces;
        w.tap(password, {10, 10});
        // Keys go to the item with focus, so typing has to wait until the field has it.
        QTRY_VERIFY(password->hasActiveFocus());
        for (const char c : {'C', 'y', 'f', 'r', '7'})
            QTest::keyClick(w.window, c);
        // Proves that the keys arrived; otherwise the search of the trace could pass just because
        // nothing was typed.
        QCOMPARE(w.home()->login_box()->password_field()->text(), QString("Cyfr7"));
        for (const QString& line : traces.lines)
            QVERIFY2(!line.startsWith("ev.keyCode"), qPrintable(line));

        // The first back press is used up by the dialog: the home screen stays and the shell is
        // still running. Only the second press, with no dialog open, cleans the shell up.
        QTest::keyClick(w.window, Qt::Key_Back);
        QVERIFY(!w.home()->login_box()->shown());
        QVERIFY(!w.find("login_box"));
        QCOMPARE(w.shell->current_slug(), SCREEN_INTRO);
        QVERIFY(!w.shell->cleaned_up());
        QTest::keyClick(w.window, Qt::Key_Back);
        QVERIFY(w.shell->cleaned_up());
    }
};

// The GUI application made here is needed for the font and the windows. The moc output is included
// below because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(TestIntroView)
#include "test_intro_view.moc"
