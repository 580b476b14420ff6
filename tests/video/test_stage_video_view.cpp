/*
 * Tests how the QML view and the player share the place where pictures land. A view made with a
 * player hands it the sink of its output item; destroying the view takes that sink away, and the
 * player goes on with one of its own. The tests compare the sinks on both sides, the area given to
 * the picture, and whether frames still arrive after a change. All views sit in one window that is
 * shown once at the beginning.
 */
#include "platform/video/stage_video_control.h"
#include "video_fixture.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QVideoFrame>
#include <QtTest>
#include <memory>

// StageVideoView.qml with the real player: the view lends its surface, the picture fills the
// landscape stage, and leaving the display gives the surface back.
class TestStageVideoView : public QObject {
    Q_OBJECT

    VideoFixture media_;
    // One engine and one window serve all tests; each view is made and destroyed within its test.
    QQmlEngine engine_;
    QQuickWindow window_;

    // Returns null, after printing the component's errors, when the QML cannot be created. The
    // caller owns the view, and letting go of it takes it off the window.
    std::unique_ptr<QQuickItem> make_view(VideoPlayer* player)
    {
        QQmlComponent component(&engine_, QUrl("qrc:/pib/platform/video/StageVideoView.qml"));
        // The player is passed as an initial property, so it is in place before the view is
        // completed.
        std::unique_ptr<QObject> object(component.createWithInitialProperties({{"player", QVariant::fromValue(player)}}));
        if (!object)
            qWarning() << component.errors();
        auto* item = qobject_cast<QQuickItem*>(object.release());
        // The visual parent puts the item into the window's scene; it does not take over
        // ownership.
        if (item)
            item->setParentItem(window_.contentItem());
        return std::unique_ptr<QQuickItem>(item);
    }
    static QQuickItem* output(QQuickItem* view) { return view->findChild<QQuickItem*>("output"); }
    static QVideoSink* view_sink(QQuickItem* view) { return output(view)->property("videoSink").value<QVideoSink*>(); }

private slots:
    void initTestCase()
    {
        QVERIFY2(media_.make(), qPrintable(media_.error()));
        window_.resize(960, 640);
        window_.show();
    }

    void picture_fills_the_landscape_stage_data()
    {
        QTest::addColumn<QSize>("resolution");
        QTest::addColumn<QRectF>("picture");
        QTest::newRow("design stage") << StageVideoControl::DEFAULT_RESOLUTION << QRectF(0, 0, 960, 640);
        // A portrait screen is turned on its side: 750 by 1334 gives a picture area 1334 wide and
        // 750 high.
        QTest::newRow("tall phone") << QSize(750, 1334) << QRectF(0, 0, 1334, 750);
    }
    void picture_fills_the_landscape_stage()
    {
        QFETCH(QSize, resolution);
        QFETCH(QRectF, picture);
        StageVideoControl control(FileArea(media_.bundle(), false), resolution);
        QSignalSpy started(&control, &VideoPlayer::video_start);
        auto view = make_view(&control);
        QVERIFY(view);
        // The view keeps the design size in both rows; only the output item inside it takes on the
        // resolution.
        QCOMPARE(QSizeF(view->width(), view->height()), QSizeF(960, 640));
        QVERIFY(view_sink(view.get()));
        // Creating the view is enough to lend the surface, before any address is set.
        QCOMPARE(control.video_surface(), view_sink(view.get()));
        QCOMPARE(control.output_sink(), view_sink(view.get()));

        control.setup_video("/video/clip.mp4");
        QVERIFY(QTest::qWaitFor([&] { return started.count() > 0; }, 20000));
        const QQuickItem* out = output(view.get());
        QCOMPARE(QRectF(out->x(), out->y(), out->width(), out->height()), picture);
        // The sink reports the size of the clip itself, not the area it is stretched over.
        QCOMPARE(view_sink(view.get())->videoSize(), QSize(320, 180));

        control.cleanup();
        // With the viewport gone the output item shrinks to nothing.
        QCOMPARE(QSizeF(out->width(), out->height()), QSizeF(0, 0));
        QVERIFY(!view_sink(view.get())->videoFrame().isValid()); // no picture of the stream is kept
    }

    void viewport_follows_the_stage()
    {
        // The landscape size comes from the stage: the window's real size, also when it changes.
        QQuickWindow window;
        // The longer edge becomes the width: 800 by 1200 gives 1200 by 800, while 2400 by 1080
        // further down is already landscape and stays as it is.
        window.resize(800, 1200);
        Stage stage;
        stage.attach_window(&window);
        StageVideoControl control(FileArea(media_.bundle(), false), &stage);
        QSignalSpy started(&control, &VideoPlayer::video_start);
        // The viewport is empty until a stream has started, although the stage already has a size.
        QCOMPARE(control.viewport(), QRect());
        control.setup_video("/video/clip.mp4");
        QVERIFY(QTest::qWaitFor([&] { return started.count() > 0; }, 20000));
        QCOMPARE(control.viewport(), QRect(0, 0, 1200, 800));
        window.resize(2400, 1080);
        QCOMPARE(control.viewport(), QRect(0, 0, 2400, 1080));
        control.cleanup();
        QCOMPARE(control.viewport(), QRect());
        // Without a stream, a new window size must not bring the viewport back.
        window.resize(600, 900);
        QCOMPARE(control.viewport(), QRect());
    }

    void setup_again_keeps_the_picture_on_the_view()
    {
        StageVideoControl control(FileArea(media_.bundle(), false));
        QSignalSpy started(&control, &VideoPlayer::video_start);
        auto view = make_view(&control);
        control.setup_video("/video/clip.mp4");
        QVERIFY(QTest::qWaitFor([&] { return started.count() == 1; }, 20000));

        // The first stream goes while the second already uses the same surface.
        control.setup_video("/video/clip.mp4");
        QVERIFY(QTest::qWaitFor([&] { return started.count() == 2; }, 20000));
        QVERIFY(QTest::qWaitFor([&] { return control.live_streams() == 1; }, 5000));
        // The spy is made only after the count is down to one, so the frames it sees show that the
        // end of the first stream did not cut the second off from the surface.
        QSignalSpy frames(view_sink(view.get()), &QVideoSink::videoFrameChanged);
        QVERIFY(QTest::qWaitFor([&] { return frames.count() > 0; }, 10000));
    }

    void surface_changes_while_playing()
    {
        StageVideoControl control(FileArea(media_.bundle(), false));
        QSignalSpy started(&control, &VideoPlayer::video_start);
        // Playback starts with no view at all, into the player's own sink.
        control.setup_video("/video/clip.mp4");
        QVERIFY(QTest::qWaitFor([&] { return started.count() > 0; }, 20000));

        // A view coming onto the display takes the picture over...
        auto view = make_view(&control);
        QSignalSpy view_frames(view_sink(view.get()), &QVideoSink::videoFrameChanged);
        QVERIFY(QTest::qWaitFor([&] { return view_frames.count() > 0; }, 10000));

        // ...and leaving gives it back to the player's own sink, playing on.
        view.reset();
        QVERIFY(!control.video_surface());
        // output_sink is asked again here, since it now names a different sink from the one the
        // view lent.
        QSignalSpy own_frames(control.output_sink(), &QVideoSink::videoFrameChanged);
        QVERIFY(QTest::qWaitFor([&] { return own_frames.count() > 0; }, 10000));
        QCOMPARE(control.video_status(), VideoPlayer::VIDEO_PLAYING);
        QCOMPARE(started.count(), 1);
    }
};

QTEST_MAIN(TestStageVideoView)
#include "test_stage_video_view.moc"
