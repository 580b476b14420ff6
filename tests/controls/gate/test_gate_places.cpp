#include "controls/gate/grown_ups_gate.h"
#include "core/cookie_object.h"
#include "core/screen_constants.h"
#include "games/random_source.h"
#include "platform/camera/test_cameras.h"
#include "screens/intro/screen_intro.h"
#include "screens/photo/screen_photo.h"
#include "support/app_window.h"

#include <QFont>
#include <QGuiApplication>
#include <QQuickItem>
#include <QtTest>

using namespace ScreenConstants;

// Every place the grown-ups' gate stands before, in the app's window offscreen with the app's
// own screens and the shipped bundle: driven by taps on what is drawn, nothing behind the gate
// happens until its question is answered on its keypad, and a gate closed unanswered (three
// wrong answers, the back key, its close button) lets nothing through.
class TestGatePlaces : public QObject {
    Q_OBJECT

    struct App : AppWindow {
        SeededRandom random{7};
        GrownUpsGate gate{{clock, random}};
        TestCameras cameras{clock};
        ~App() { close_app(); }

        // The screen in English, the gate on, with the test cameras and a community site.
        bool open(const QString& screen, const QString& user = {})
        {
            if (!user.isEmpty())
                CookieObject(global, storage.path()).save_userid(user);
            ScreenServices s = services();
            s.cameras = &cameras;
            s.community_url = QUrl("http://127.0.0.1:1/community/");
            s.gate = &gate;
            return AppWindow::open(screen, "en", s, &gate);
        }

        QQuickItem* gate_view() const { return find("grown_ups_gate"); }
        bool gate_up() const { return gate.shown() && gate_view() && find("panel", gate_view()); }
        // The keys of these digits on the drawn keypad.
        void tap_keys(const QList<int>& digits)
        {
            for (int d : digits)
                tap(QString("gate_key_%1").arg(d), gate_view());
        }
        QList<int> wrong() const
        {
            QList<int> out;
            for (int d = 9; out.size() < 3; --d)
                if (!gate.answer().contains(d))
                    out << d;
            return out;
        }
        // The question as a grown-up reads it on screen, answered.
        void answer()
        {
            QVERIFY(gate_up());
            const QString words = find("gate_words", gate_view())->property("text").toString();
            const QStringList names{"one", "two", "three", "four", "five", "six", "seven", "eight", "nine"};
            QList<int> digits;
            for (const QString& word : words.split(", "))
                digits << int(names.indexOf(word)) + 1;
            QCOMPARE(digits, gate.answer());
            tap_keys(digits);
        }
        // Three wrong answers, each seen through its pause.
        void answer_wrong_three_times()
        {
            for (int i = 0; i < GrownUpsGate::TRIES; ++i) {
                QVERIFY(gate_up());
                tap_keys(wrong());
                QVERIFY(find("gate_notice", gate_view()));
                clock.advance(GrownUpsGate::WRONG_PAUSE_MS);
                settle();
            }
            QVERIFY(!gate_up());
        }
    };

private slots:
    void initTestCase() { QGuiApplication::setFont(QFont(QStringLiteral("Andika"))); }

    // A book's Download, then Yes to leaving: the store page only behind the gate.
    void a_books_store_page()
    {
        App app;
        QVERIFY(app.open(SCREEN_SELECTION_STORY));
        const auto download_and_leave = [&] {
            app.tap("download_btn");
            app.tap("ok_btn", app.find("msg_box"));
        };
        download_and_leave();
        QVERIFY(app.gate_up());
        QVERIFY(app.browser.urls.isEmpty());
        // Taps on the list behind it reach nothing.
        app.tap(app.find("download_btn"));
        QVERIFY(!app.find("panel", app.find("msg_box")));
        app.answer_wrong_three_times();
        QVERIFY(app.browser.urls.isEmpty());

        download_and_leave();
        app.answer();
        QVERIFY(!app.gate_up());
        QCOMPARE(app.browser.urls, QList<QUrl>{QUrl("https://play.example.com/store/apps/details?id=com.example.pib.seaside")});
    }

    // An external game's Download (after its address answers), and a promo's external game.
    void an_external_game_data()
    {
        QTest::addColumn<bool>("promo");
        QTest::newRow("from the list") << false;
        QTest::newRow("from a promo") << true;
    }
    void an_external_game()
    {
        QFETCH(bool, promo);
        App app;
        QVERIFY(app.files.storage.write(
            "xml/game_en.xml",
            "<games><timestamp>99</timestamp><game><game_type>web</game_type><game_name>Far</game_name>"
            "<game_desc>Far away</game_desc><game_img></game_img><game_url>https://far.example.com/</game_url>"
            "<android_url>https://far.example.com/</android_url></game></games>"));
        if (promo) {
            app.global.quick_game = true;
            app.global.game_link = "https://far.example.com/";
        }
        QVERIFY(app.open(SCREEN_SELECTION_GAME));
        // The promo goes straight on to its game: asked again by coming back through it.
        const auto ask = [&](bool first) {
            if (!promo) {
                app.tap("download_btn");
            } else if (!first) {
                app.global.quick_game = true;
                app.shell->change_screen(SCREEN_SELECTION_GAME);
            }
            app.monitors.last()->report(true);
            app.settle();
        };
        ask(true);
        QVERIFY(app.gate_up());
        QVERIFY(app.browser.urls.isEmpty());
        app.back_key();
        QVERIFY(!app.gate_up());
        QCOMPARE(app.shell->current_slug(), SCREEN_SELECTION_GAME); // the key closed the gate only
        QVERIFY(app.browser.urls.isEmpty());

        ask(false);
        app.answer();
        QCOMPARE(app.browser.urls, QList<QUrl>{QUrl("https://far.example.com/")});
    }

    // Signing in: the dialog only behind the gate; in it, the registration page behind it again.
    void signing_in_and_the_registration_page()
    {
        App app;
        QVERIFY(app.open(SCREEN_INTRO));
        ScreenIntro* home = app.current<ScreenIntro>();
        app.tap("signin_btn");
        QVERIFY(app.gate_up());
        QVERIFY(!home->login_box()->shown());
        app.tap("close_btn", app.gate_view());
        QVERIFY(!app.gate_up());
        QVERIFY(!home->login_box()->shown());

        app.tap("signin_btn");
        app.answer();
        QVERIFY(home->login_box()->shown());
        QVERIFY(app.find("login_box"));

        app.tap("register_btn", app.find("login_box"));
        app.monitors.last()->report(true);
        app.settle();
        QVERIFY(app.gate_up());
        QVERIFY(app.browser.urls.isEmpty());
        // The back key closes the gate on top, not the dialog under it.
        app.back_key();
        QVERIFY(!app.gate_up());
        QVERIFY(home->login_box()->shown());
        QVERIFY(app.browser.urls.isEmpty());

        app.tap("register_btn", app.find("login_box"));
        app.monitors.last()->report(true);
        app.settle();
        app.answer();
        QCOMPARE(app.browser.urls, QList<QUrl>{QUrl("http://127.0.0.1:1/community/en/cyfrif/logio-mewn")});
        QVERIFY(home->login_box()->shown());
    }

    // Signed in, the button signs out: its question only behind the gate.
    void signing_out()
    {
        App app;
        QVERIFY(app.open(SCREEN_INTRO, "Alys"));
        ScreenIntro* home = app.current<ScreenIntro>();
        app.tap("signin_btn");
        QVERIFY(app.gate_up());
        QVERIFY(!home->msg_box()->shown());
        app.answer_wrong_three_times();
        QVERIFY(!home->msg_box()->shown());

        app.tap("signin_btn");
        app.answer();
        QVERIFY(home->msg_box()->shown());
        app.tap("ok_btn", app.find("msg_box"));
        QCOMPARE(CookieObject(app.global, app.storage.path()).userid(), QString());
    }

    // The photo booth's envelope: the e-mail form only behind the gate.
    void the_email_form()
    {
        App app;
        QVERIFY(app.open(SCREEN_PHOTO));
        ScreenPhoto* booth = app.current<ScreenPhoto>();
        QTest::mouseClick(app.window, Qt::LeftButton, {}, QPoint(320, 480)); // the photo
        app.clock.advance(ScreenPhoto::SHUTTER_MS);
        app.settle();
        QCOMPARE(booth->current_mode(), ScreenPhoto::STICKER_MODE);
        app.tap("email_btn");
        app.tap("email_btn", app.find("option_box"));
        QVERIFY(app.gate_up());
        app.clock.advance(ScreenPhoto::STORE_DELAY_MS);
        app.settle();
        QVERIFY(!booth->email_box()->shown());
        app.back_key();
        QVERIFY(!app.gate_up());
        app.clock.advance(ScreenPhoto::STORE_DELAY_MS);
        QVERIFY(!booth->email_box()->shown());

        // Still on the share options: the envelope again, and the right answer.
        app.tap("email_btn", app.find("option_box"));
        app.answer();
        app.clock.advance(ScreenPhoto::STORE_DELAY_MS);
        QTRY_VERIFY_WITH_TIMEOUT(booth->email_box()->shown(), 10000);
    }

    // A grown-up at a keyboard types the digits.
    void answered_from_the_keyboard()
    {
        App app;
        QVERIFY(app.open(SCREEN_SELECTION_STORY));
        app.tap("download_btn");
        app.tap("ok_btn", app.find("msg_box"));
        QVERIFY(app.gate_up());
        const QList<int> answer = app.gate.answer();
        for (int i = 0; i < 2; ++i)
            QTest::keyClick(app.window, Qt::Key(Qt::Key_0 + answer[i]));
        QCOMPARE(app.gate.entered(), 2);
        QVERIFY(app.browser.urls.isEmpty());
        QTest::keyClick(app.window, Qt::Key(Qt::Key_0 + answer[2]));
        QCOMPARE(app.browser.urls.size(), 1);
    }

    // A screen that goes takes its question with it: the next screen is not asked for.
    void a_new_screen_closes_the_gate()
    {
        App app;
        QVERIFY(app.open(SCREEN_SELECTION_STORY));
        app.tap("download_btn");
        app.tap("ok_btn", app.find("msg_box"));
        QVERIFY(app.gate_up());
        app.tap("back_btn"); // behind the gate: nothing
        QCOMPARE(app.shell->current_slug(), SCREEN_SELECTION_STORY);
        app.shell->change_screen(SCREEN_INTRO);
        app.settle();
        QVERIFY(!app.gate_up());
        QVERIFY(!app.gate.waiting());
        QVERIFY(app.browser.urls.isEmpty());
    }
};

QTEST_MAIN(TestGatePlaces)
#include "test_gate_places.moc"
