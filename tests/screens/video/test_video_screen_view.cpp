#include "core/catalogue/catalogue.h"
#include "core/global_object.h"
#include "core/screen_constants.h"
#include "platform/lifecycle.h"
#include "platform/manual_clock.h"
#include "platform/stage.h"
#include "platform/video/stage_video_control.h"
#include "screens/video/screen_video.h"
#include "shell/main_shell.h"
#include "support/fault_peer.h"
#include "support/scripted_monitor.h"
#include "support/shell_window.h"
#include "video/video_fixture.h"

#include <QFont>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QtTest>

using namespace ScreenConstants;

// The video screen in the app's window with the real player, offscreen. The video output draws
// nothing offscreen, so the geometry of its items in the window is checked, not pixels.
class TestVideoScreenView : public QObject {
    Q_OBJECT

    VideoFixture media_;

    static constexpr int DEADLINE_MS = 20000;

    struct World {
        QTemporaryDir dir;
        ScriptedMonitors monitors;
        GlobalObject global{monitors.factory()};
        ManualLifecycle lifecycle;
        ManualClock clock;
        Stage stage;
        QString bundle;
        Main shell{Main::Services{global, lifecycle, nullptr, "",
                                  [this](const QString& name) -> std::unique_ptr<Screen> {
                                      if (name != SCREEN_VIDEO)
                                          return nullptr;
                                      return std::make_unique<ScreenVideo>(ScreenVideo::Services{
                                          global, clock, stage,
                                          [this] {
                                              return std::make_unique<StageVideoControl>(FileArea(bundle, false),
                                                                                         &stage);
                                          },
                                          DEADLINE_MS});
                                  },
                                  GlobalObject::Setup{dir.path(), "Android", QUrl(), QUrl()}}};
        QQmlApplicationEngine engine;
        QQuickWindow* window = nullptr;

        // Takes the directory of the generated clip, in which the player looks up links such as
        // /video/clip.mp4.
        explicit World(QString bundle_dir) : bundle(std::move(bundle_dir)) {}
    };

    static QRectF scene_rect(const QQuickItem* item, const QRectF& r)
    {
        return QRectF(item->mapToScene(r.topLeft()), item->mapToScene(r.bottomRight()));
    }
    static QRectF scene_rect(const QQuickItem* item)
    {
        return scene_rect(item, QRectF(0, 0, item->width(), item->height()));
    }
    static QDomDocument shipped(const QString& name)
    {
        QFile f(QStringLiteral(PIB_DATA_DIR "/xml/") + name + ".xml");
        return f.open(QIODevice::ReadOnly) ? Catalogue::parse(f.readAll()) : QDomDocument();
    }
    // The screen in the language with the shipped texts.
    static void open_video(World& w, const QString& language)
    {
        w.shell.init([&](Main& m) {
            w.global.save_language(language);
            m.set_language_texts(shipped("language_en"), shipped("language_cy"));
            m.update_lang();
            m.change_screen(SCREEN_VIDEO);
        });
    }
    static bool close(const QRectF& a, const QRectF& b)
    {
        return std::abs(a.left() - b.left()) < 1 && std::abs(a.top() - b.top()) < 1 &&
               std::abs(a.right() - b.right()) < 1 && std::abs(a.bottom() - b.bottom()) < 1;
    }
    static QString text(const QRectF& r)
    {
        return QString("(%1, %2, %3 x %4)").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
    }

private slots:
    void initTestCase()
    {
        QGuiApplication::setFont(QFont(QStringLiteral("Andika")));
        QVERIFY2(media_.make(), qPrintable(media_.error()));
    }

    void video_fills_the_landscape_window_data()
    {
        // The window in portrait; the clip is 16:9.
        QTest::addColumn<QSize>("portrait");
        QTest::addColumn<QRectF>("picture"); // in window coordinates, once landscape
        // At 1200 x 800 the width is the limit: 1200 * 9 / 16 is 675 high, and the remaining 125
        // makes two bands of 62.5.
        QTest::newRow("1200 x 800, bands above and below") << QSize(800, 1200) << QRectF(0, 62.5, 1200, 675);
        // At 2400 x 1080 the height is the limit: 1080 * 16 / 9 is 1920 wide, and the remaining
        // 480 makes two bands of 240.
        QTest::newRow("2400 x 1080, bands at the sides") << QSize(1080, 2400) << QRectF(240, 0, 1920, 1080);
        QTest::newRow("the design stage") << QSize(640, 960) << QRectF(0, 50, 960, 540);
    }
    void video_fills_the_landscape_window()
    {
        QFETCH(QSize, portrait);
        QFETCH(QRectF, picture);
        World w(media_.bundle());
        w.window = open_shell_window(w.engine, w.shell, w.stage);
        QVERIFY(w.window);
        // The stage needs the window to turn it; the size checks below depend on this link.
        w.stage.attach_window(w.window);
        w.window->resize(portrait);
        // A window may take its new size later, so the size is waited for and not read at once.
        QTRY_COMPARE(w.window->size(), portrait);

        w.global.video_link = "/video/clip.mp4";
        w.shell.init([](Main& m) { m.change_screen(SCREEN_VIDEO); });
        auto* screen = qobject_cast<ScreenVideo*>(w.shell.current_screen());
        QVERIFY(screen);
        // Connected before the clock moves, so the start signal cannot be missed.
        QSignalSpy started(screen->video_control(), &VideoPlayer::video_start);
        w.clock.advance(ScreenVideo::CHECK_DELAY_MS + ScreenVideo::VIDEO_DELAY_MS);
        const QSize landscape = portrait.transposed();
        QTRY_COMPARE(w.window->size(), landscape);
        // The real player does not follow the manual clock, so up to 20 s of real time are allowed
        // for the start.
        QVERIFY(QTest::qWaitFor([&] { return started.count() > 0; }, 20000));

        QQuickItem* root = w.window->contentItem();
        QQuickItem* output = visible_item(root, "output");
        QVERIFY(output);
        const QRectF whole(QPointF(0, 0), QSizeF(landscape));
        QVERIFY2(close(scene_rect(output), whole), qPrintable(text(scene_rect(output))));
        // contentRect is empty until the output knows the size of the picture. It is given in the
        // output's own coordinates and has to be mapped to the window.
        QTRY_VERIFY(output->property("contentRect").toRectF().width() > 0);
        const QRectF shown = scene_rect(output, output->property("contentRect").toRectF());
        QVERIFY2(close(shown, picture), qPrintable(text(shown)));

        // The controls scale with the screen: the paused sign stays in the middle of the window.
        screen->stage_tap();
        // The manual clock stands still between the taps, so they count as a double tap and pause
        // the video.
        screen->stage_tap();
        QQuickItem* sign = visible_item(root, "play_video_mc");
        QVERIFY(sign);
        const QRectF sign_rect = scene_rect(sign);
        // The sign is 220 wide on the 960 wide stage: a 1200 wide window gives a scale of 1.25 and
        // a width of 275.
        const qreal scale = landscape.width() / 960.0;
        QVERIFY2(std::abs(sign_rect.center().x() - landscape.width() / 2.0) < 1 &&
                     std::abs(sign_rect.center().y() - landscape.height() / 2.0) < 1 &&
                     std::abs(sign_rect.width() - 220 * scale) < 1,
                 qPrintable(text(sign_rect)));
        QQuickItem* back = visible_item(root, "back_btn");
        QVERIFY(back);
        QVERIFY2(whole.contains(scene_rect(back)), qPrintable(text(scene_rect(back))));
        QVERIFY(save_shot(w.window, QString("video-paused-%1x%2").arg(landscape.width()).arg(landscape.height())));

        // Back: portrait again, in the same window, the screen's display unscaled.
        screen->back_clicked();
        // Advances only to the turn and not through BACK_LEAVE_MS, so the screen has not yet asked
        // to be left and can still be read below.
        w.clock.advance(ScreenVideo::BACK_TURN_MS);
        QTRY_COMPARE(w.window->size(), portrait);
        QCOMPARE(screen->display_scale(), 1.0);
    }

    // Before the picture: the spinner in the middle of the black stage and the back button from
    // the first moment, portrait and then landscape; a real click on back leaves for the list.
    void waiting_shows_the_spinner_and_back_data()
    {
        QTest::addColumn<QSize>("portrait");
        QTest::newRow("800 x 1200") << QSize(800, 1200);
        QTest::newRow("1080 x 2400, taller than the design stage") << QSize(1080, 2400);
    }
    void waiting_shows_the_spinner_and_back()
    {
        QFETCH(QSize, portrait);
        World w(media_.bundle());
        w.window = open_shell_window(w.engine, w.shell, w.stage);
        QVERIFY(w.window);
        w.stage.attach_window(w.window);
        w.window->resize(portrait);
        QTRY_COMPARE(w.window->contentItem()->size(), QSizeF(portrait));

        w.global.video_link = "/video/clip.mp4";
        open_video(w, "cy");
        auto* screen = qobject_cast<ScreenVideo*>(w.shell.current_screen());
        QVERIFY(screen);
        QSignalSpy requests(screen, &Screen::new_screen_event);
        QQuickItem* root = w.window->contentItem();
        const auto waiting_parts = [&](const QSize& window) {
            QQuickItem* spinner = visible_item(root, "video_loader");
            QQuickItem* back = visible_item(root, "back_btn");
            QVERIFY(spinner && back);
            const QRectF whole(QPointF(0, 0), QSizeF(window));
            const QPointF centre = scene_rect(spinner).center();
            QVERIFY2(std::abs(centre.x() - window.width() / 2.0) < 1 && std::abs(centre.y() - window.height() / 2.0) < 1,
                     qPrintable(text(scene_rect(spinner))));
            QVERIFY2(whole.contains(scene_rect(back)), qPrintable(text(scene_rect(back))));
            // Black from edge to edge.
            const QImage shot = w.window->grabWindow();
            for (const QPoint& corner : {QPoint(2, 2), QPoint(shot.width() - 3, shot.height() - 3)})
                QCOMPARE(shot.pixelColor(corner), QColor(Qt::black));
        };
        waiting_parts(portrait);
        if (QTest::currentTestFailed())
            return;
        QVERIFY(save_shot(w.window, QString("video-waiting-%1x%2").arg(portrait.width()).arg(portrait.height())));

        w.clock.advance(ScreenVideo::CHECK_DELAY_MS);
        const QSize landscape = portrait.transposed();
        QTRY_COMPARE(w.window->contentItem()->size(), QSizeF(landscape));
        waiting_parts(landscape);
        if (QTest::currentTestFailed())
            return;
        QVERIFY(save_shot(w.window, QString("video-waiting-%1x%2").arg(landscape.width()).arg(landscape.height())));

        QQuickItem* back = visible_item(root, "back_btn");
        QTest::mouseClick(w.window, Qt::LeftButton, {}, scene_rect(back).center().toPoint());
        QVERIFY(screen->closing_screen());
        QVERIFY(!visible_item(root, "video_loader"));
        w.clock.advance(ScreenVideo::BACK_TURN_MS + ScreenVideo::BACK_LEAVE_MS);
        QCOMPARE(requests.count(), 1);
        QCOMPARE(requests.first().first().toString(), SCREEN_SELECTION_VIDEO);
        QTRY_COMPARE(w.window->size(), portrait);
    }

    // A song from a server that takes the connection and never answers: the real player waits
    // with the spinner turning, and at the request deadline (on the test's clock) the question
    // comes in the child's language; its cancel is the way back.
    void silent_server_asks_at_the_deadline()
    {
        FaultPeer peer;
        peer.on("/video/silent.mp4", FaultPeer::Reply{"HTTP/1.1 200 OK\r\n", 0, 0, 50, 0});
        World w(media_.bundle());
        w.window = open_shell_window(w.engine, w.shell, w.stage);
        QVERIFY(w.window);
        w.stage.attach_window(w.window);
        w.global.video_link = peer.url("/video/silent.mp4").toString();
        open_video(w, "cy");
        w.monitors.last()->report(true);
        auto* screen = qobject_cast<ScreenVideo*>(w.shell.current_screen());
        QVERIFY(screen);
        auto* player = qobject_cast<StageVideoControl*>(screen->video_control());
        QVERIFY(player);
        QSignalSpy requests(screen, &Screen::new_screen_event);
        QSignalSpy started(player, &VideoPlayer::video_start);

        w.clock.advance(ScreenVideo::CHECK_DELAY_MS + ScreenVideo::VIDEO_DELAY_MS);
        QTRY_VERIFY_WITH_TIMEOUT(peer.requests.contains("GET /video/silent.mp4"), 20000);
        QVERIFY(player->streaming());
        w.clock.advance(DEADLINE_MS - 1);
        QQuickItem* root = w.window->contentItem();
        QVERIFY(visible_item(root, "video_loader") && visible_item(root, "back_btn"));
        QVERIFY(!visible_item(root, "msg_box"));

        w.clock.advance(1);
        QQuickItem* box = visible_item(root, "msg_box");
        QVERIFY(box);
        QCOMPARE(visible_item(box, "msg_title")->property("text").toString(), QString("Dydy’r gân ddim yn dod"));
        QVERIFY(!visible_item(root, "video_loader"));
        QVERIFY(!player->streaming());
        QTRY_COMPARE(player->live_streams(), 0);
        QTRY_COMPARE(w.window->contentItem()->size(), QSizeF(w.window->size()));
        QCOMPARE(w.window->width() < w.window->height(), true); // portrait again
        QVERIFY(save_shot(w.window, "video-stuck-cy"));

        QQuickItem* cancel = visible_item(box, "cancel_btn");
        QVERIFY(cancel);
        QTest::mouseClick(w.window, Qt::LeftButton, {}, scene_rect(cancel).center().toPoint());
        w.clock.advance(ScreenVideo::BACK_TURN_MS + ScreenVideo::BACK_LEAVE_MS);
        QCOMPARE(requests.count(), 1);
        QCOMPARE(requests.first().first().toString(), SCREEN_SELECTION_VIDEO);
        QCOMPARE(started.count(), 0);
    }
};

QTEST_MAIN(TestVideoScreenView)
#include "test_video_screen_view.moc"
