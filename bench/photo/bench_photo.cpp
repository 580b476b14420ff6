// The photo booth with the test camera, drawn by the real view offscreen with the software
// renderer. It times the capture from the tap to sticker mode (the tap's own work, its frame,
// and the frame that shows the photo once the flash clears), then, with ten stickers on the photo, every frame of a
// drag of a sticker and of a drag of a corner handle: the input's work on the UI thread (the
// move, the manager, the bindings it sets off) plus the frame itself (polish, synchronisation
// and rendering, from afterAnimating to frameSwapped). Prints p50, p99 and the slowest frame.
// Goal: p99 <= 4 ms.
//   bench_photo [--frames N]

#include "../frame_timing.h"
#include "core/catalogue/catalogue.h"
#include "core/global_object.h"
#include "platform/camera/test_cameras.h"
#include "platform/manual_clock.h"
#include "screens/photo/screen_photo.h"
#include "support/scripted_monitor.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFont>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include "support/shell_window.h"
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QtTest>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

int main(int argc, char** argv)
{
    use_headless_software_renderer();
    QGuiApplication app(argc, argv);
    QGuiApplication::setFont(QFont(QStringLiteral("Andika")));
    const QStringList args = app.arguments();
    const int frames = args.contains("--frames") ? args.value(args.indexOf("--frames") + 1).toInt() : 240;

    QTemporaryDir storage;
    ScriptedMonitors monitors;
    GlobalObject global(monitors.factory());
    global.init({storage.path(), QStringLiteral("Apple"), QUrl(QStringLiteral("http://127.0.0.1:1/")), {}});
    ManualClock clock;
    TestCameras cameras(clock);
    ScreenPhoto screen({global, clock, cameras, FileArea(QStringLiteral(PIB_DATA_DIR), false)});
    QFile texts(QStringLiteral(PIB_DATA_DIR "/xml/language_en.xml"));
    texts.open(QIODevice::ReadOnly);
    screen.setup_text(Catalogue::parse(texts.readAll()), QStringLiteral("en"));

    QQuickWindow window;
    window.resize(640, 960);
    QQmlEngine engine;
    use_app_engine_setup(engine); // textFit, as the app's views have it
    QQmlComponent component(&engine, screen.view());
    QObject* root = component.createWithInitialProperties({{QStringLiteral("screen"), QVariant::fromValue<QObject*>(&screen)}});
    auto* item = qobject_cast<QQuickItem*>(root);
    if (!item) {
        std::fprintf(stderr, "bench_photo: the view did not load: %s\n", qPrintable(component.errorString()));
        return 1;
    }
    item->setParentItem(window.contentItem());
    item->setSize(QSizeF(640, 960));
    screen.init();
    clock.advance(200);
    window.show();
    if (!QTest::qWaitForWindowExposed(&window))
        return 1;
    QTest::qWait(200);

    QElapsedTimer ns;
    ns.start();
    FrameTimer frames_of_capture(window, clock);
    auto wait_frame = [&] { return frames_of_capture.wait_frame(); };
    const double& frame_ms = frames_of_capture.frame_ms;

    // The capture, three times over.
    std::vector<double> tap_ms;
    std::vector<double> first_frame_ms;
    std::vector<double> photo_frame_ms;
    for (int round = 0; round < 3; ++round) {
        wait_frame();
        const qint64 t0 = ns.nsecsElapsed();
        QTest::mouseClick(&window, Qt::LeftButton, {}, QPoint(320, 480));
        const double tap = double(ns.nsecsElapsed() - t0) / 1e6;
        if (screen.current_mode() != ScreenPhoto::STICKER_MODE || !wait_frame()) {
            std::fputs("bench_photo: the tap did not take the photo\n", stderr);
            return 1;
        }
        tap_ms.push_back(tap);
        first_frame_ms.push_back(frame_ms);
        clock.advance(ScreenPhoto::SHUTTER_MS); // the flash clears: the photo and the strip show
        if (!wait_frame())
            return 1;
        photo_frame_ms.push_back(frame_ms);
        if (round < 2) {
            clock.advance(1000);
            screen.photo_btn()->click();
            screen.msg_box()->ok_btn()->click();
            clock.advance(200);
        }
    }
    clock.advance(4000); // the flash and the hint are gone

    // Ten stickers spread over the photo, each turned a little.
    IOSScrollArea* area = screen.scrollbar_mc();
    for (int i = 0; i < 10; ++i) {
        for (int tap = 0; tap < 2; ++tap) {
            area->press(area->x() + 60, area->y() + 60);
            area->release(area->x() + 60, area->y() + 60);
            screen.sticker_list_clicked(i + 1);
            clock.advance(100);
        }
        clock.advance(400);
    }
    const QList<TransformSprite*> stickers = screen.placed_stickers();
    if (stickers.size() != 10) {
        std::fprintf(stderr, "bench_photo: %lld stickers placed, not 10\n", static_cast<long long>(stickers.size()));
        return 1;
    }
    for (int i = 0; i < 10; ++i) {
        TransformSprite* s = stickers[i];
        const QPointF at(130 + (i % 3) * 190, 230 + (i / 3) * 130);
        const QTransform turned = turn_and_scale((i * 17 - 60) * M_PI / 180, 0.45);
        const QPointF c = turned.map(QPointF(s->natural_width() / 2, s->natural_height() / 2));
        s->set_transform(turn_and_scale((i * 17 - 60) * M_PI / 180, 0.45, at - c));
    }
    wait_frame();

    // A drag of the fifth sticker round a loop over the photo.
    FrameTimer drag(window, clock);
    TransformSprite* dragged = stickers[4];
    const QPoint grip = dragged->centre().toPoint();
    QTest::mousePress(&window, Qt::LeftButton, {}, grip);
    QPoint at = grip;
    for (int f = 0; f < frames; ++f) {
        const double a = 2 * M_PI * f / 120;
        at = grip + QPoint(int(150 * std::sin(a)), int(110 * (1 - std::cos(a))));
        drag.step([&] { QTest::mouseMove(&window, at); });
    }
    QTest::mouseRelease(&window, Qt::LeftButton, {}, at);
    wait_frame();

    // A drag of the second sticker's bottom-right handle: round and round, in and out.
    FrameTimer handle(window, clock);
    TransformSprite* turned = stickers[1];
    screen.fts()->activateSprite(turned);
    const QPointF c = turned->centre();
    const QPoint corner = screen.fts()->handle(FreeTransformManager::HANDLE_BOTTOM_RIGHT).toPoint();
    const double r0 = QLineF(c, corner).length();
    const double a0 = std::atan2(corner.y() - c.y(), corner.x() - c.x());
    QTest::mousePress(&window, Qt::LeftButton, {}, corner);
    for (int f = 0; f < frames; ++f) {
        const double a = a0 + 2 * M_PI * f / 90;
        const double r = r0 * (1.2 + 0.5 * std::sin(2 * M_PI * f / 60));
        at = (c + QPointF(std::cos(a), std::sin(a)) * r).toPoint();
        handle.step([&] { QTest::mouseMove(&window, at); });
    }
    QTest::mouseRelease(&window, Qt::LeftButton, {}, at);

    std::printf("bench_photo: the booth with the test camera, 640 x 960, software renderer\n");
    std::printf("  capture, tap to sticker mode (median of %zu): the tap's work %.2f ms (sound, photo drawn, camera let\n"
                "    go, strip shown), its frame (the white flash) %.2f ms; 0.3 s later the frame that shows the photo\n"
                "    and the strip %.2f ms\n",
                tap_ms.size(), percentile(tap_ms, 0.5), percentile(first_frame_ms, 0.5), percentile(photo_frame_ms, 0.5));
    drag.report("  sticker drag, ten stickers");
    handle.report("  handle drag (turn and scale), ten stickers");
    std::printf("  the dragged sticker ended at (%.0f, %.0f); the turned one at scale %.2f\n", dragged->centre().x(),
                dragged->centre().y(), turned->scale_x());
    screen.clean_up();
    delete root;
    return 0;
}
