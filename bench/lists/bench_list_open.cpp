// Opening the video list from the home screen, as a child's tap does, with 40, 400, 2,000 and
// 4,000 songs: the UI thread's time from the switch to the list's first frame, and the
// resident memory then, each size in a process of its own (alternating, --runs of each).
// Prints the medians and each size against 40. Goals: 4,000 songs take at most 1.2 times the
// time of 40, and at most 10 MiB more memory. The catalogue keeps 2,000 songs at most; a
// larger list is read by the benchmark's own subclass of the video list without that cap.
// Offscreen with the software renderer unless QT_QPA_PLATFORM says otherwise.
//   bench_list_open [--runs N] [--sizes 40,400,2000,4000]

#include "../frame_timing.h"
#include "video_catalogue.h"
#include "core/catalogue/catalogue.h"
#include "core/global_object.h"
#include "core/screen_constants.h"
#include "platform/browser.h"
#include "platform/camera_info.h"
#include "platform/file_area.h"
#include "platform/http.h"
#include "platform/lifecycle.h"
#include "platform/manual_clock.h"
#include "platform/process_memory.h"
#include "platform/stage.h"
#include "screens/lists/screen_selection_video.h"
#include "screens/screen_factory.h"
#include "shell/main_shell.h"
#include "support/scripted_monitor.h"
#include "support/shell_window.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFont>
#include <QGuiApplication>
#include <QProcess>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <vector>

using namespace ScreenConstants;

namespace {

using bench_lists::CATALOGUE;
using bench_lists::UncappedVideoList;
using bench_lists::video_cap;

// A file that cannot be opened gives an empty document and no message, so the caller goes on
// without those texts.
QDomDocument read_texts(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? Catalogue::parse(f.readAll()) : QDomDocument();
}

// Runs the real event loop for this much wall time, so that window events, queued calls and
// drawing get their turn. It does not move the shell's ManualClock; that takes clock.advance().
void settle(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// One open in this process; prints "open: <switch ms> <frame ms> <before KiB> <after KiB> <entries>".
int child(int argc, char** argv, int videos)
{
    // Must come before the QGuiApplication, which picks its platform plugin while it is being
    // constructed.
    use_headless_software_renderer();
    QGuiApplication app(argc, argv);
    QGuiApplication::setFont(QFont(QStringLiteral("Andika")));

    // Removed when the child returns, so each sample starts with a new storage folder that holds
    // only the generated catalogue.
    QTemporaryDir storage;
    const QByteArray xml = bench_lists::video_catalogue(videos, QStringLiteral(PIB_CONTENT_DIR), storage.path());
    if (xml.isEmpty() || !write_file(storage.path(), CATALOGUE, xml)) {
        std::fputs("bench_list_open: no song pictures under content/img\n", stderr);
        return 1;
    }
    const Files files{FileArea(QStringLiteral(PIB_DATA_DIR), false), FileArea(storage.path(), true)};
    ScriptedMonitors monitors;
    GlobalObject global(monitors.factory());
    ManualClock clock;
    Http http(1000);
    FixedCameraInfo camera(false);
    RecordingBrowser browser;
    ManualLifecycle lifecycle;
    Stage stage;
    // Port 1 on the loopback address, so no request leaves the machine.
    const QUrl offline(QStringLiteral("http://127.0.0.1:1/"));
    const ScreenServices services{global, files, http, clock, camera, offline, stage, nullptr,
                                  browser, monitors.factory(), offline};
    const ScreenFactory screens = app_screens(services);
    // Up to the cap the app's own list class is measured. With a cap of 2,000, a run of 2,000
    // songs still uses it and a run of 4,000 takes the subclass.
    const bool past_cap = videos > video_cap();
    Main shell(Main::Services{global, lifecycle, nullptr, QString(),
                              [&](const QString& name) -> std::unique_ptr<Screen> {
                                  // Only the video list is replaced; other names go to the app's
                                  // factory. The lambda holds references to the locals above, so
                                  // they must stay declared before the shell and thus outlive it.
                                  if (name == SCREEN_SELECTION_VIDEO && past_cap)
                                      return std::make_unique<UncappedVideoList>(
                                          CatalogueList::Services{global, files, http, clock});
                                  return screens(name);
                              },
                              GlobalObject::Setup{storage.path(), QStringLiteral("Android"), offline, offline}});
    QQmlApplicationEngine engine;
    QQuickWindow* window = open_shell_window(engine, shell, stage);
    if (!window) {
        std::fputs("bench_list_open: the window did not open\n", stderr);
        return 1;
    }
    stage.attach_window(window);
    shell.init([&](Main& m) {
        m.set_language_texts(read_texts(QStringLiteral(PIB_DATA_DIR "/xml/language_en.xml")),
                             read_texts(QStringLiteral(PIB_DATA_DIR "/xml/language_cy.xml")));
        m.update_lang();
    });
    global.save_language(QStringLiteral("en"));
    if (monitors.last())
        monitors.last()->report(false);
    // The home screen gets real time, then a second of the manual clock, then real time again for
    // what that second set off. Work left over from it would otherwise be counted in the switch
    // measured below.
    shell.change_screen(SCREEN_INTRO);
    settle(400);
    clock.advance(1000);
    settle(200);

    bool swapped = false;
    QElapsedTimer timer;
    // The timer is not valid until it is started, so frames of the home screen swapped before that
    // do not count as the list's first.
    QObject::connect(window, &QQuickWindow::frameSwapped, [&] {
        if (!swapped && timer.isValid())
            swapped = true;
    });
    const qint64 before = resident_kib();
    timer.start();
    shell.change_screen(SCREEN_SELECTION_VIDEO);
    // Covers the change_screen() call alone. The timer runs on, so frame_ms includes this time: 30
    // ms here and 45 ms there leave 15 ms for getting the frame out.
    const double switch_ms = timer.nsecsElapsed() / 1e6;
    // Asks for a frame even if the switch left none scheduled; the loop below waits for a swap.
    window->update();
    QDeadlineTimer deadline(10000);
    while (!swapped && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    const double frame_ms = timer.nsecsElapsed() / 1e6;
    // Read before the second list below is built, so that list's memory stays out of the figure.
    const qint64 after = resident_kib();
    // Null if the current screen is not a catalogue list. The entry count is then printed as -1,
    // which the parent refuses.
    auto* list = qobject_cast<CatalogueList*>(shell.current_screen());
    // The list's own work without a view: the catalogue read and parsed, the entries built.
    double data_ms = 0;
    {
        std::unique_ptr<CatalogueList> bare = past_cap ? std::make_unique<UncappedVideoList>(
                                                             CatalogueList::Services{global, files, http, clock})
                                                       : std::make_unique<ScreenSelectionVideo>(
                                                             CatalogueList::Services{global, files, http, clock});
        // The texts are read and handed over before the timer starts, so only init() is timed.
        bare->setup_text(read_texts(QStringLiteral(PIB_DATA_DIR "/xml/language_en.xml")), QStringLiteral("en"));
        QElapsedTimer data;
        data.start();
        bare->init();
        data_ms = data.nsecsElapsed() / 1e6;
        bare->clean_up();
    }
    // The parent's regular expression reads this line field by field, so the two must change
    // together.
    std::printf("open: %.2f %.2f %lld %lld %lld %.2f\n", switch_ms, frame_ms, before, after,
                list ? qint64(list->entries().size()) : -1, data_ms);
    // Output to a pipe is buffered; flushing here gets the figures out before the shell is taken
    // down.
    std::fflush(stdout);
    shell.clean_up();
    return swapped ? 0 : 1;
}

// The figures of one child process, memory converted to MiB. They are filled by position, so the
// order of the fields matters.
struct Sample {
    double switch_ms = 0;
    double frame_ms = 0;
    double before_mib = 0;
    double after_mib = 0;
    double data_ms = 0;
};

// Sorts its own copy. An even count gives the upper of the two middle values: 10, 11, 14, 20 gives
// 14.
double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    // Read straight from argv because no application object exists yet: a child needs a
    // QGuiApplication, the parent a QCoreApplication, and a process can have only one.
    QStringList args;
    for (int i = 0; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    if (const qsizetype i = args.indexOf("--child"); i > 0 && i + 1 < args.size())
        return child(argc, argv, args.at(i + 1).toInt());

    QCoreApplication app(argc, argv);
    const qsizetype r = args.indexOf("--runs");
    const int runs = r > 0 && r + 1 < args.size() ? std::max(1, args.at(r + 1).toInt()) : 5;
    // Order matters: the first size is the base for the comparisons, and the last is the one held
    // to the goals.
    std::vector<int> sizes{40, 400, 2000, 4000};
    if (const qsizetype s = args.indexOf("--sizes"); s > 0 && s + 1 < args.size()) {
        sizes.clear();
        for (const QString& n : args.at(s + 1).split(u','))
            sizes.push_back(std::max(1, n.toInt()));
    }
    // Multiline, so the figures are found even with other output before or after them.
    const QRegularExpression line(QStringLiteral("^open: ([0-9.]+) ([0-9.]+) (\\d+) (\\d+) (-?\\d+) ([0-9.]+)$"),
                                  QRegularExpression::MultilineOption);
    std::map<int, std::vector<Sample>> samples;
    for (int run = 0; run < runs; ++run) {
        // Each run goes through all the sizes, so a slow spell of the machine is spread over them
        // instead of falling on one.
        for (int size : sizes) {
            QProcess p;
            p.setProcessChannelMode(QProcess::SeparateChannels);
            p.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--child"), QString::number(size)});
            p.waitForFinished(120000);
            const auto m = line.match(QString::fromUtf8(p.readAllStandardOutput()));
            // A list cut short would look fast. If 4,000 songs were asked for and 2,000 built, the
            // benchmark stops here.
            if (!m.hasMatch() || m.captured(5).toInt() != size) {
                std::fprintf(stderr, "bench_list_open: the list of %d did not open (%s)\n%s", size,
                             m.hasMatch() ? qPrintable(m.captured(5) + " entries") : "no figures",
                             p.readAllStandardError().constData());
                return 1;
            }
            // Group 5, the entry count, has been checked and is left out, so the last field comes
            // from group 6.
            samples[size].push_back({m.captured(1).toDouble(), m.captured(2).toDouble(),
                                     m.captured(3).toDouble() / 1024, m.captured(4).toDouble() / 1024,
                                     m.captured(6).toDouble()});
        }
    }

    std::printf("bench_list_open: the video list opened from home, %d runs of each size (medians)%s\n", runs,
                sizes.back() > video_cap() ? qPrintable(QStringLiteral("; past %1 songs read without the catalogue's cap")
                                                            .arg(video_cap()))
                                           : "");
    std::printf("  %6s %10s %15s %8s %10s %9s %14s\n", "songs", "switch ms", "to first frame", "ratio", "MiB after",
                "vs first", "no view, ms");
    const int base = sizes.front();
    // Takes the median of one field over a size's runs. A size listed twice in --sizes has its
    // runs pooled under one key.
    auto med = [&](int size, double Sample::*field) {
        std::vector<double> v;
        for (const Sample& s : samples[size])
            v.push_back(s.*field);
        return median(v);
    };
    bool met = true;
    for (int size : sizes) {
        const double frame = med(size, &Sample::frame_ms);
        const double ratio = frame / med(base, &Sample::frame_ms);
        // Compares whole processes after the open, so what both sizes need alike cancels out.
        const double more = med(size, &Sample::after_mib) - med(base, &Sample::after_mib);
        std::printf("  %6d %10.1f %15.1f %8.2f %10.1f %+9.1f %14.1f\n", size, med(size, &Sample::switch_ms), frame,
                    ratio, med(size, &Sample::after_mib), more, med(size, &Sample::data_ms));
        // Sizes in between are printed but not judged. From a base of 50 ms, 58 ms is a ratio of
        // 1.16 and passes, while 61 ms is 1.22 and does not.
        if (size != base && size == sizes.back())
            met = ratio <= 1.2 && more <= 10;
    }
    std::printf("  goal for %d against %d: time <= 1.20x, memory <= +10 MiB: %s\n", sizes.back(), base,
                met ? "met" : "NOT met");
    std::printf("  (no view: the same list's catalogue read, parsed and built without a view, after the open)\n");
    // The verdict is in the printed text alone: a missed goal also returns 0, and 1 means that a
    // list did not open.
    return 0;
}
