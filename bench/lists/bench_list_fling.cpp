// A fling on a generated 200-entry video list, drawn by the real view offscreen with the
// software renderer. For every frame of the drags and glides it times the frame's work on the
// UI thread: the physics step (the clock's advance: drag frame, glide steps, item moves and the
// bindings they set off) plus the frame itself (polish, synchronisation and rendering, from
// afterAnimating to frameSwapped). Prints p50, p99 and the slowest frame. Goal: p99 <= 4 ms.
//   bench_list_fling [--flings N] [--no-background]

#include "../frame_timing.h"
#include "core/catalogue/catalogue.h"
#include "core/global_object.h"
#include "platform/file_area.h"
#include "platform/http.h"
#include "platform/manual_clock.h"
#include "screens/lists/screen_selection_video.h"
#include "support/scripted_monitor.h"
#include "support/test_server.h"

#include <QDirIterator>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr int SHOWS = 20;
constexpr int VIDEOS_PER_SHOW = 10;

// 200 videos in 20 shows, their thumbnails stored in the cache (the songs' own pictures).
bool make_catalogue(const QString& bundle, const QString& storage)
{
    // Only names of pictures already copied into storage are collected, and the XML below builds
    // its image addresses from these names. One picture that can't be read or written ends the
    // whole set-up.
    QStringList pictures;
    QDirIterator it(QStringLiteral(PIB_CONTENT_DIR "/img"), {QStringLiteral("vid_*.jpg")});
    while (it.hasNext()) {
        QFile f(it.next());
        if (!f.open(QIODevice::ReadOnly) || !write_file(storage, "img/" + QFileInfo(f).fileName(), f.readAll()))
            return false;
        pictures << QFileInfo(f).fileName();
    }
    // The list must not be empty from here on, as its size is the divisor in n % pictures.size().
    if (pictures.isEmpty())
        return false;
    // Directory iteration has no promised order; sorting gives each video the same picture on
    // every run.
    pictures.sort();
    QString xml = QStringLiteral("<videos><timestamp>1</timestamp>");
    // Counts across shows and is not reset, so titles run from Song 1 to Song 200 and pictures
    // repeat in turn: with 30 pictures, video 30 has the first one again.
    int n = 0;
    for (int s = 0; s < SHOWS; ++s) {
        xml += QStringLiteral("<show name=\"Show %1\">").arg(s + 1);
        for (int v = 0; v < VIDEOS_PER_SHOW; ++v, ++n) {
            // Odd numbers get a full http address and even ones a bare path, so streamed and local
            // entries alternate down the list.
            const QString link = n % 2 ? QStringLiteral("http://127.0.0.1:1/video/%1.mp4").arg(n)
                                       : QStringLiteral("/video/song_%1.mp4").arg(n);
            // The markup in the description is escaped so that the XML parser hands it on as text
            // instead of child elements. The first arg() fills every %1; the two-argument one then
            // fills %2 and %3.
            xml += QStringLiteral("<video><video_title>Song %1</video_title><video_desc>&lt;b&gt;Song %1&lt;/b&gt;"
                                  "&lt;br/&gt;Sing along with Pib and friends, all the way to the end.</video_desc>"
                                  "<video_img>http://127.0.0.1:1/img/%2</video_img><video_link>%3</video_link>"
                                  "<video_link_android>%3</video_link_android></video>")
                       .arg(n + 1)
                       .arg(pictures.at(n % pictures.size()), link);
        }
        xml += QStringLiteral("</show>");
    }
    xml += QStringLiteral("</videos>");
    return write_file(bundle, QStringLiteral("xml/en-vod.xml"), xml.toUtf8());
}

} // namespace

// Builds the catalogue and the screen, lets manual time pass, puts the view in a window, then
// flings the list and prints the figures. Everything before the flings is set-up and stays out of
// the samples.
int main(int argc, char** argv)
{
    use_headless_software_renderer();
    QGuiApplication app(argc, argv);
    QGuiApplication::setFont(QFont(QStringLiteral("Andika")));
    const QStringList args = app.arguments();
    // A missing or non-numeric count reads as 0, and then the fling loop doesn't run.
    const int flings = args.contains("--flings") ? args.value(args.indexOf("--flings") + 1).toInt() : 4;
    const bool background = !args.contains("--no-background");

    // Declared ahead of the objects that use their paths, so the directories are removed after
    // those objects are gone.
    QTemporaryDir bundle;
    QTemporaryDir storage;
    if (!make_catalogue(bundle.path(), storage.path())) {
        std::fputs("bench_list_fling: no song pictures under content/img\n", stderr);
        return 1;
    }
    ScriptedMonitors monitors;
    GlobalObject global(monitors.factory());
    global.init({storage.path(), QStringLiteral("Android"), QUrl(QStringLiteral("http://127.0.0.1:1/")), {}});
    global.save_language(QStringLiteral("en"));
    monitors.last()->report(false); // offline: the streamed half is grey
    const Files files{FileArea(bundle.path(), false), FileArea(storage.path(), true)};
    Http http(1000);
    ManualClock clock;

    ScreenSelectionVideo screen({global, files, http, clock});
    QFile texts(QStringLiteral(PIB_DATA_DIR "/xml/language_en.xml"));
    texts.open(QIODevice::ReadOnly);
    screen.setup_text(Catalogue::parse(texts.readAll()), QStringLiteral("en"));
    screen.init();
    // Manual time passes only when advanced, so this gives the screen one thumbnail pause per
    // entry, 200 in all. It happens before the window exists, which keeps that work out of the
    // timed frames.
    for (int i = 0; i < SHOWS * VIDEOS_PER_SHOW; ++i)
        clock.advance(ScreenSelectionVideo::THUMBNAIL_PAUSE_MS);

    QQuickWindow window;
    window.resize(640, 960);
    QQmlEngine engine;
    QQmlComponent component(&engine);
    // A small stage of the window's size with the background behind the list. The background's
    // visibility is bound to a property, so --no-background measures the list without the cost of
    // drawing it.
    component.setData(QByteArrayLiteral("import QtQuick\nimport \"qrc:/pib/qml\"\nimport \"qrc:/pib/screens/lists\"\n"
                                        "Item { id: r; property var screen; property bool background: true\n"
                                        "  width: 640; height: 960\n"
                                        "  SeasonBackground { anchors.fill: parent; frame: 1; visible: r.background }\n"
                                        "  VideoListView { screen: r.screen } }\n"),
                      QUrl(QStringLiteral("qrc:/bench/Stage.qml")));
    // Initial properties are set before creation completes, so the view's bindings start with a
    // real screen instead of a null one.
    QObject* root = component.createWithInitialProperties(
        {{QStringLiteral("screen"), QVariant::fromValue<QObject*>(&screen)}, {QStringLiteral("background"), background}});
    auto* item = qobject_cast<QQuickItem*>(root);
    // Null both when creation failed and when the root is not a visual item.
    if (!item) {
        std::fprintf(stderr, "bench_list_fling: the view did not load: %s\n", qPrintable(component.errorString()));
        return 1;
    }
    // This sets the visual parent only; the window does not own the item, hence the delete at the
    // end.
    item->setParentItem(window.contentItem());
    window.show();
    if (!QTest::qWaitForWindowExposed(&window))
        return 1;
    // Leaves real time for the first frames to be drawn before timing starts.
    QTest::qWait(200);

    // Frame timing: afterAnimating opens the frame (polish follows), frameSwapped closes it.
    QElapsedTimer clock_ns;
    clock_ns.start();
    qint64 frame_start = 0;
    double frame_ms = 0;
    bool frame_done = false;
    QObject::connect(&window, &QQuickWindow::afterAnimating, [&] { frame_start = clock_ns.nsecsElapsed(); });
    QObject::connect(&window, &QQuickWindow::frameSwapped, [&] {
        frame_ms = double(clock_ns.nsecsElapsed() - frame_start) / 1e6;
        frame_done = true;
    });
    auto wait_frame = [&] {
        // Must come before update(): a flag left over from the last frame would end the wait at
        // once and the old frame_ms would be counted again.
        frame_done = false;
        window.update();
        QDeadlineTimer deadline(2000);
        while (!frame_done && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        return frame_done;
    };

    // The holder's y falls as the list moves up, so the furthest travel is the start less the
    // lowest y seen: from 0 down to -5400 is 5400 px. It is the furthest reach over all flings,
    // not the sum of their paths.
    qreal top_y = screen.holder_mc()->y();
    qreal low_y = top_y;
    std::vector<double> work;
    std::vector<double> physics_only;
    std::vector<double> render_only;
    IOSScrollArea* area = screen.scrollbar_mc();
    // One frame: the physics step, then the frame it causes.
    auto step = [&](const std::function<void()>& input) {
        const qint64 t0 = clock_ns.nsecsElapsed();
        if (input)
            input();
        clock.advance(Clock::FRAME_MS);
        const double physics = double(clock_ns.nsecsElapsed() - t0) / 1e6;
        if (!wait_frame())
            return;
        low_y = std::min(low_y, screen.holder_mc()->y());
        physics_only.push_back(physics);
        render_only.push_back(frame_ms);
        work.push_back(physics + frame_ms);
    };

    const QPoint start(320, 820);
    for (int f = 0; f < flings; ++f) {
        const int dir = (f % 4 < 2) ? -1 : 1; // two flings down the list, two back up
        const QPoint from = dir < 0 ? start : QPoint(320, 300);
        QTest::mousePress(&window, Qt::LeftButton, {}, from);
        QPoint at = from;
        // Six moves of 70 px make a drag of 420 px: from y 820 up to 400, or from 300 down to 720,
        // both inside the 960 px window. The moves are sent inside the step so their handling is
        // timed; the press and release around them are not.
        for (int i = 0; i < 6; ++i) {
            at += QPoint(0, dir * 70);
            step([&] { QTest::mouseMove(&window, at); });
        }
        QTest::mouseRelease(&window, Qt::LeftButton, {}, at);
        // Steps until the glide comes to rest, with a cap of 2000 frames so a glide that never
        // settles can't hang the run. The empty function means no input, only the clock's advance
        // and the frame.
        for (int i = 0; i < 2000 && area->gliding(); ++i)
            step({});
    }

    std::printf("bench_list_fling: %d entries, %zu frames over %d flings%s\n", SHOWS * VIDEOS_PER_SHOW, work.size(),
                flings, background ? "" : " (no background)");
    std::printf("  the list travelled %.0f px of its %.0f\n", top_y - low_y, screen.holder_mc()->height());
    std::printf("  frame work (physics + polish/sync/render): p50 %.2f ms  p99 %.2f ms  max %.2f ms\n",
                percentile(work, 0.5), percentile(work, 0.99), percentile(work, 1.0));
    std::printf("  physics step:                             p50 %.2f ms  p99 %.2f ms\n", percentile(physics_only, 0.5),
                percentile(physics_only, 0.99));
    std::printf("  polish/sync/render:                       p50 %.2f ms  p99 %.2f ms\n", percentile(render_only, 0.5),
                percentile(render_only, 0.99));
    // Judged on each frame's total, since the p99 of the two parts may come from different frames.
    // The verdict is only printed; the exit status is 0 either way.
    const bool met = percentile(work, 0.99) <= 4.0;
    std::printf("  goal p99 <= 4 ms: %s\n", met ? "met" : "NOT met");
    screen.clean_up();
    // Deleted by hand while the engine, the window and the screen it points to still exist.
    delete root;
    return 0;
}
