// Flings on a generated video list of 4,000 songs (past the catalogue's cap of 2,000, read by
// the benchmark's own subclass of the video list), drawn by the real view offscreen with the
// software renderer. For every frame of the drags and glides it times the frame's work on the
// UI thread: the physics step (the clock's advance: drag frame, glide steps, item moves, the
// bindings they set off and the delegates made or given new entries) plus the frame itself
// (polish, synchronisation and rendering, from afterAnimating to frameSwapped). Prints p50,
// p99 and the slowest frame, the delegates made, and the memory. Goal: p99 <= 4 ms.
//   bench_list_fling [--entries N] [--flings N] [--no-background]

#include "../frame_timing.h"
#include "video_catalogue.h"
#include "controls/scroll/windowed_repeater.h"
#include "controls/text/text_fit.h"
#include "core/catalogue/catalogue.h"
#include "core/global_object.h"
#include "platform/file_area.h"
#include "platform/http.h"
#include "platform/manual_clock.h"
#include "platform/process_memory.h"
#include "screens/lists/screen_selection_video.h"
#include "support/scripted_monitor.h"

#include <QFile>
#include <QFont>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QtTest>
#include <algorithm>
#include <cstdio>
#include <memory>

int main(int argc, char** argv)
{
    use_headless_software_renderer();
    QGuiApplication app(argc, argv);
    QGuiApplication::setFont(QFont(QStringLiteral("Andika")));
    const QStringList args = app.arguments();
    auto option = [&](const char* name, int fallback) {
        const qsizetype i = args.indexOf(QString::fromLatin1(name));
        return i > 0 && i + 1 < args.size() ? std::max(1, args.at(i + 1).toInt()) : fallback;
    };
    const int entries = option("--entries", 4000);
    const int flings = option("--flings", 8);
    const bool background = !args.contains("--no-background");

    QTemporaryDir bundle;
    QTemporaryDir storage;
    const QByteArray xml = bench_lists::video_catalogue(entries, QStringLiteral(PIB_CONTENT_DIR), storage.path());
    if (xml.isEmpty() || !write_file(storage.path(), bench_lists::CATALOGUE, xml)) {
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

    const CatalogueList::Services services{global, files, http, clock};
    std::unique_ptr<ScreenSelectionVideo> screen = entries > bench_lists::video_cap()
                                                       ? std::make_unique<bench_lists::UncappedVideoList>(services)
                                                       : std::make_unique<ScreenSelectionVideo>(services);
    QFile texts(QStringLiteral(PIB_DATA_DIR "/xml/language_en.xml"));
    texts.open(QIODevice::ReadOnly);
    screen->setup_text(Catalogue::parse(texts.readAll()), QStringLiteral("en"));

    QQuickWindow window;
    window.resize(640, 960);
    QQmlEngine engine;
    TextFit text_fit; // as the app's window has it
    engine.rootContext()->setContextProperty(QStringLiteral("textFit"), &text_fit);
    QQmlComponent component(&engine);
    component.setData(QByteArrayLiteral("import QtQuick\nimport \"qrc:/pib/qml\"\nimport \"qrc:/pib/screens/lists\"\n"
                                        "Item { id: r; property var screen; property bool background: true\n"
                                        "  width: 640; height: 960\n"
                                        "  SeasonBackground { anchors.fill: parent; frame: 1; visible: r.background }\n"
                                        "  VideoListView { screen: r.screen } }\n"),
                      QUrl(QStringLiteral("qrc:/bench/Stage.qml")));
    QObject* root = component.createWithInitialProperties(
        {{QStringLiteral("screen"), QVariant::fromValue<QObject*>(screen.get())}, {QStringLiteral("background"), background}});
    auto* item = qobject_cast<QQuickItem*>(root);
    if (!item) {
        std::fprintf(stderr, "bench_list_fling: the view did not load: %s\n", qPrintable(component.errorString()));
        return 1;
    }
    item->setParentItem(window.contentItem());
    window.show();
    if (!QTest::qWaitForWindowExposed(&window))
        return 1;
    // As the shell does: the view first, then the list is built into it.
    screen->init();
    if (screen->entries().size() != entries) {
        std::fprintf(stderr, "bench_list_fling: %lld entries built, not %d\n", qint64(screen->entries().size()), entries);
        return 1;
    }
    const qint64 opened_kib = resident_kib();
    // Every thumbnail in, the whole chain through.
    for (int i = 0; i < entries; ++i)
        clock.advance(ScreenSelectionVideo::THUMBNAIL_PAUSE_MS);
    QTest::qWait(200);
    const qint64 thumbnails_kib = resident_kib();

    FrameTimer timer(window, clock);
    const qreal top_y = screen->holder_mc()->y();
    qreal low_y = top_y;
    IOSScrollArea* area = screen->scrollbar_mc();
    auto step = [&](const std::function<void()>& input) {
        timer.step(input);
        low_y = std::min(low_y, screen->holder_mc()->y());
    };
    const QPoint start(320, 820);
    for (int f = 0; f < flings; ++f) {
        const int dir = (f % 4 < 2) ? -1 : 1; // two flings down the list, two back up
        const QPoint from = dir < 0 ? start : QPoint(320, 300);
        QTest::mousePress(&window, Qt::LeftButton, {}, from);
        QPoint at = from;
        for (int i = 0; i < 6; ++i) {
            at += QPoint(0, dir * 70);
            step([&] { QTest::mouseMove(&window, at); });
        }
        QTest::mouseRelease(&window, Qt::LeftButton, {}, at);
        for (int i = 0; i < 2000 && area->gliding(); ++i)
            step({});
    }
    int made = 0;
    int shown = 0;
    for (const WindowedRepeater* r : item->findChildren<WindowedRepeater*>()) {
        made += r->made();
        shown += r->count();
    }

    std::printf("bench_list_fling: %d entries in %d shows, %d flings%s\n", entries,
                (entries + bench_lists::VIDEOS_PER_SHOW - 1) / bench_lists::VIDEOS_PER_SHOW, flings,
                background ? "" : " (no background)");
    std::printf("  the list travelled %.0f px of its %.0f (about %.0f entries)\n", top_y - low_y,
                screen->holder_mc()->height(), (top_y - low_y) / ScreenSelectionVideo::ENTRY_STEP);
    timer.report("  fling");
    std::printf("  delegates made: %d (shows and videos), %d showing at the end\n", made, shown);
    std::printf("  resident memory: %lld KiB after opening, %lld KiB with every thumbnail in, %lld KiB after the "
                "flings\n",
                opened_kib, thumbnails_kib, resident_kib());
    screen->clean_up();
    delete root;
    return 0;
}
