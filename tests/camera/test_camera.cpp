/*
 * Checks the camera layer from the choice of a mode to the picture drawn on a surface, with
 * cameras that paint a scene instead of filming one. A manual clock drives the frames: a camera
 * delivers them to the CameraSurface it is attached to, and the surface turns and crops the latest
 * one to the wanted size. TestScene paints the same picture for the same scene number and time, so
 * a test can paint the expected frame for itself. Drawn pictures are compared by mean difference
 * where scaling may change single pixels.
 */
#include "platform/camera/camera_surface.h"
#include "platform/camera/qt_cameras.h"
#include "platform/camera/test_cameras.h"
#include "platform/manual_clock.h"

#include <QPainter>
#include <QSet>
#include <QSignalSpy>
#include <QtTest>

// Mean difference per channel of two pictures of the same size, 0 to 255.
static double mean_difference(const QImage& a, const QImage& b)
{
    // One common format makes the pixels comparable whatever format the two pictures came in.
    const QImage x = a.convertToFormat(QImage::Format_RGB32);
    const QImage y = b.convertToFormat(QImage::Format_RGB32);
    double sum = 0;
    for (int j = 0; j < x.height(); ++j)
        for (int i = 0; i < x.width(); ++i) {
            const QRgb p = x.pixel(i, j);
            const QRgb q = y.pixel(i, j);
            sum += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) + std::abs(qBlue(p) - qBlue(q));
        }
    // A difference of 30 in one channel of every pixel gives 10. Two empty pictures give 0 / 0,
    // which is not a number and fails both kinds of comparison below, so a missing picture cannot
    // pass for a match.
    return sum / (3.0 * x.width() * x.height());
}

// Qt derives the metatype of QList<NativeMode> from that of its element, which lets the list be a
// test data column.
Q_DECLARE_METATYPE(NativeMode)

class TestCameraLayer : public QObject {
    Q_OBJECT
private slots:
    void mode_choice_data()
    {
        QTest::addColumn<QList<NativeMode>>("modes");
        QTest::addColumn<bool>("favor_area");
        QTest::addColumn<int>("chosen");
        const QList<NativeMode> phone{{QSize(640, 480), 15, 30}, {QSize(480, 480), 5, 15}, {QSize(320, 240), 30, 60}};
        // The wish is 480x480 at 60. With the area favoured, the exact size wins although it stops
        // at 15; otherwise the 320x240 mode wins, the one that goes up to 60.
        QTest::newRow("size first: the square at a lower rate") << phone << true << 1;
        QTest::newRow("rate first: the only mode reaching 60") << phone << false << 2;
        const QList<NativeMode> no_square{{QSize(1280, 720), 30, 30}, {QSize(640, 480), 30, 30}, {QSize(352, 288), 30, 30}};
        // 640x480 is off by 160 in width alone, 352x288 by 128 and 192, and 1280x720 by 800 and
        // 240.
        QTest::newRow("nearest by width and height") << no_square << true << 1;
        const QList<NativeMode> same_size{{QSize(480, 480), 10, 15}, {QSize(480, 480), 24, 30}};
        QTest::newRow("among equal sizes the nearest rate") << same_size << true << 1;
        QTest::newRow("no modes") << QList<NativeMode>{} << true << -1;
    }
    void mode_choice()
    {
        QFETCH(QList<NativeMode>, modes);
        QFETCH(bool, favor_area);
        QFETCH(int, chosen);
        QCOMPARE(choose_mode(modes, {QSize(480, 480), 60}, favor_area), chosen);
    }

    void cameras_by_position_or_name()
    {
        ManualClock clock;
        TestCameras two(clock, 2);
        QVERIFY(two.is_supported());
        QCOMPARE(two.count(), 2);
        QCOMPARE(two.get_camera()->name(), two.names().at(0));
        // A camera is asked for by its position written as text, counted from 0, or by its name. A
        // position out of range or an unknown name gives null.
        QCOMPARE(two.get_camera("1")->name(), two.names().at(1));
        QCOMPARE(two.get_camera(two.names().at(1))->name(), two.names().at(1));
        QVERIFY(!two.get_camera("2"));
        QVERIFY(!two.get_camera("-1"));
        QVERIFY(!two.get_camera("no such camera"));

        TestCameras none(clock, 0);
        QVERIFY(!none.is_supported());
        QVERIFY(!none.get_camera());
        QVERIFY(!none.get_camera("0"));
    }

    // This machine lists no camera: the system layer is unsupported unless told otherwise.
    void system_cameras_without_a_camera()
    {
        if (!QtCameras().names().isEmpty())
            QSKIP("this machine has a camera");
        QVERIFY(!QtCameras().is_supported());
        QVERIFY(QtCameras(true).is_supported());
        QVERIFY(!QtCameras().get_camera());
        QVERIFY(!QtCameras().get_camera("0"));
        QVERIFY(QtCameras().display_frame_rate() > 0);
        QVERIFY(!NoCameras().is_supported());
    }

    // Frames come only while attached, one per frame period, move with the clock and are the
    // same for the same clock reading.
    void test_camera_frames()
    {
        ManualClock clock;
        TestCameras cameras(clock);
        std::unique_ptr<Camera> camera = cameras.get_camera();
        camera->set_mode(QSize(480, 480), cameras.display_frame_rate(), true);
        QCOMPARE(camera->mode(), (CameraMode{QSize(480, 480), 30}));
        clock.advance(1000);
        // The second that passed before the attachment brings no frames, not even late ones.
        QCOMPARE(camera->frames_delivered(), 0);

        CameraSurface surface(QSizeF(960, 960));
        QSignalSpy shown(&surface, &CameraSurface::frame_changed);
        surface.attach_camera(camera.get());
        QVERIFY(camera->running());
        QCOMPARE(camera->frames_delivered(), 1);
        QCOMPARE(surface.frame().size(), QSize(480, 480));
        const QImage first = surface.frame();
        clock.advance(333);
        // One frame comes with the attachment itself and ten more in 333 ms at 30 a second.
        QCOMPARE(camera->frames_delivered(), 11);
        QCOMPARE(shown.count(), 11);
        QVERIFY(mean_difference(first, surface.frame()) > 0.5);

        surface.attach_camera(nullptr);
        QVERIFY(!camera->running());
        clock.advance(1000);
        QCOMPARE(camera->frames_delivered(), 11);
        QVERIFY(!surface.frame().isNull()); // the last frame stays

        TestScene again(0);
        // The first frame was taken with the clock at 1000, so scene 0 painted for 1000 must match
        // it pixel for pixel.
        QCOMPARE(again.frame(QSize(480, 480), 1000), first);
        QVERIFY(TestScene(1).frame(QSize(480, 480), 1000) != first);
    }

    // A picture, not a test pattern: many colours; drawn as a sensor gives it, so a quarter turn
    // clockwise shows the scene upright.
    void test_scene_looks_like_a_photo()
    {
        for (int scene : {0, 1}) {
            TestScene s(scene);
            const QImage frame = s.frame(QSize(480, 480), 1234);
            QSet<QRgb> colours;
            for (int y = 0; y < frame.height(); y += 2)
                for (int x = 0; x < frame.width(); x += 2)
                    colours.insert(frame.pixel(x, y));
            QVERIFY2(colours.size() > 2000, qPrintable(QString::number(colours.size())));
            if (const QString dir = qEnvironmentVariable("PIB_SHOT_DIR"); !dir.isEmpty()) {
                QDir().mkpath(dir);
                QVERIFY(s.upright(480, 1234).save(QDir(dir).filePath(QString("test-scene-%1.png").arg(scene))));
            }
            const QImage turned = frame.transformed(QTransform().rotate(90));
            QVERIFY(mean_difference(turned, s.upright(480, 1234)) < 0.1);
        }
    }

    void fill_source_data()
    {
        QTest::addColumn<QSize>("picture");
        QTest::addColumn<QSizeF>("target");
        QTest::addColumn<QRectF>("source");
        QTest::newRow("square into square") << QSize(480, 480) << QSizeF(960, 960) << QRectF(0, 0, 480, 480);
        // The source is the largest centred part of the picture with the target's proportions.
        // Here 480 of the 640 columns fit, leaving (640 - 480) / 2 = 80 at the left. In the next
        // row 640:960 is 2:3, so 480 rows need 320 columns.
        QTest::newRow("wide into square") << QSize(640, 480) << QSizeF(960, 960) << QRectF(80, 0, 480, 480);
        QTest::newRow("square into tall") << QSize(480, 480) << QSizeF(640, 960) << QRectF(80, 0, 320, 480);
        QTest::newRow("square into wide") << QSize(480, 480) << QSizeF(960, 480) << QRectF(0, 120, 480, 240);
    }
    void fill_source()
    {
        QFETCH(QSize, picture);
        QFETCH(QSizeF, target);
        QFETCH(QRectF, source);
        // The slot has the same name and hides the free function inside the class, hence the
        // leading colons.
        QCOMPARE(::fill_source(picture, target), source);
    }

    // The photo of a portrait screen from a square surface turned +90: the upright scene,
    // cut at the left and right.
    void surface_drawn_turned()
    {
        ManualClock clock;
        TestCameras cameras(clock);
        std::unique_ptr<Camera> camera = cameras.get_camera();
        camera->set_mode(QSize(480, 480), 60, true);
        // Declared after the camera, so it is destroyed first, while the camera it is attached to
        // still exists.
        CameraSurface surface(QSizeF(960, 960));
        surface.set_rotation(90);
        surface.attach_camera(camera.get());
        const QImage photo = surface.draw_turned(QSize(640, 960));
        QCOMPARE(photo.size(), QSize(640, 960));
        // The scene scaled to the 960 square and cut to its middle 640 columns, which start at
        // (960 - 640) / 2 = 160. The clock has not moved since the attachment, so now_ms is the
        // time of the frame.
        const QImage upright = TestScene(0)
                                  .upright(480, clock.now_ms())
                                  .scaled(960, 960, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                                  .copy(160, 0, 640, 960);
        QVERIFY2(mean_difference(photo, upright) < 3, qPrintable(QString::number(mean_difference(photo, upright))));
        surface.set_rotation(-90);
        // A turn of -90 followed by 180 equals +90, so the same expected picture serves again.
        const QImage upside_down = surface.draw_turned(QSize(640, 960)).transformed(QTransform().rotate(180));
        QVERIFY(mean_difference(upside_down, upright) < 3);
    }
};

// Runs the slots in order, and the table tests once for each of their rows.
QTEST_MAIN(TestCameraLayer)
#include "test_camera.moc"
