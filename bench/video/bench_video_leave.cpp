// Leaving the video screen: the longest step of the UI thread from back until the video list is
// up and settled, and the memory (RSS) over many visits of the video screen from home.
//   bench_video_leave [--visits N] [--play-ms MS]
// Each visit: home -> video screen (a shipped song, played for --play-ms) -> back -> video list
// -> home, three screen switches. Before counting, every screen is visited once. Goals: no
// UI-thread step over 50 ms while leaving; memory after the visits at most 3% above the start.
// Run under Xvfb for real drawing:
//   xvfb-run -a -s "-screen 0 1280x1024x24" env QT_QPA_PLATFORM=xcb bench_video_leave

#include "core/catalogue/catalogue.h"
#include "core/global_object.h"
#include "core/screen_constants.h"
#include "platform/browser.h"
#include "platform/camera_info.h"
#include "platform/file_area.h"
#include "platform/http.h"
#include "platform/lifecycle.h"
#include "platform/manual_clock.h"
#include "platform/stage.h"
#include "platform/video/stage_video_control.h"
#include "screens/screen_factory.h"
#include "screens/video/screen_video.h"
#include "shell/main_shell.h"
#include "support/scripted_monitor.h"
#include "support/shell_window.h"
#include "bench_options.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTimer>
#include <QTest>
#include <algorithm>
#include <cstdio>
#include <vector>

using namespace ScreenConstants;

namespace {

double rss_mib()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
    return -1;
}

// The UI thread's longest step since reset(): the longest gap between the ticks of a 1 ms timer
// (anything that holds up the event loop delays the next tick), or the longest call that the
// benchmark makes itself, wrapped in step().
class StepWatch : public QObject {
public:
    StepWatch()
    {
        tick_.setTimerType(Qt::PreciseTimer);
        tick_.setInterval(1);
        connect(&tick_, &QTimer::timeout, this, [this] {
            if (gap_.isValid())
                longest_ = std::max(longest_, gap_.nsecsElapsed() / 1e6);
            gap_.start();
        });
        tick_.start();
    }
    template <class F>
    void step(F f)
    {
        QElapsedTimer t;
        t.start();
        f();
        longest_ = std::max(longest_, t.nsecsElapsed() / 1e6);
        gap_.start(); // the call is counted on its own
    }
    void reset()
    {
        longest_ = 0;
        gap_.invalidate();
    }
    double longest() const { return longest_; }

private:
    QTimer tick_;
    QElapsedTimer gap_;
    double longest_ = 0;
};

QDomDocument read_catalogue(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? Catalogue::parse(f.readAll()) : QDomDocument();
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    use_video_bench_defaults();
    QGuiApplication app(argc, argv);
    const int visits = int_option(app.arguments(), "--visits", 34, 1);
    const int play_ms = int_option(app.arguments(), "--play-ms", 1000, 0);
    const QString song = QStringLiteral("/video/song_rainbow.mp4");
    if (!QFile::exists(QStringLiteral(PIB_DATA_DIR) + song)) {
        std::fprintf(stderr, "bench_video_leave: %s is missing; run tools/make-songs.sh\n", qPrintable(song));
        return 1;
    }

    // The app's screens, offline (the shipped song needs no network), on a manual clock.
    QTemporaryDir storage;
    const Files files{FileArea(QStringLiteral(PIB_DATA_DIR), false), FileArea(storage.path(), true)};
    ScriptedMonitors monitors;
    GlobalObject global(monitors.factory());
    ManualClock clock;
    Http http(5000);
    FixedCameraInfo camera(true);
    RecordingBrowser browser;
    ManualLifecycle lifecycle;
    Stage stage;
    const QUrl offline(QStringLiteral("http://127.0.0.1:1/"));
    // The player as the app makes it, one for each visit of the video screen.
    auto players = [&files, &stage] { return std::make_unique<StageVideoControl>(files.bundle, &stage); };
    Main shell(Main::Services{global, lifecycle, nullptr, QString(),
                              app_screens(ScreenServices{global, files, http, clock, camera, offline, stage, players,
                                                         browser, monitors.factory(), offline}),
                              GlobalObject::Setup{storage.path(), QStringLiteral("Android"), offline, offline}});
    QQmlApplicationEngine engine;
    QQuickWindow* window = open_shell_window(engine, shell, stage);
    if (!window) {
        std::fprintf(stderr, "bench_video_leave: the window did not open\n");
        return 1;
    }
    stage.attach_window(window);
    StepWatch watch;

    // Real time passes in the event loop; the screens' own delays are run by the manual clock.
    auto settle = [&](int ms) {
        QEventLoop loop;
        QTimer::singleShot(ms, &loop, &QEventLoop::quit);
        loop.exec();
    };
    auto advance = [&](int ms) { watch.step([&] { clock.advance(ms); }); };
    auto go = [&](const QString& name) {
        watch.step([&] { shell.change_screen(name); });
        settle(150);
        advance(100);
    };
    bool failed = false;
    double longest_back = 0; // the back call alone, which lets the stream go
    // home -> video screen, playing; returns the longest step while leaving it for the video list.
    auto visit_video = [&]() -> double {
        global.video_link = song;
        go(SCREEN_VIDEO);
        auto* screen = qobject_cast<ScreenVideo*>(shell.current_screen());
        advance(ScreenVideo::CHECK_DELAY_MS + ScreenVideo::VIDEO_DELAY_MS);
        if (!screen || !screen->video_control() ||
            !QTest::qWaitFor([&] { return screen->video_control()->video_status() == VideoPlayer::VIDEO_PLAYING; },
                             20000)) {
            failed = true;
            return 0;
        }
        settle(play_ms);
        watch.reset();
        QElapsedTimer back;
        back.start();
        watch.step([&] { screen->back_clicked(); });
        longest_back = std::max(longest_back, back.nsecsElapsed() / 1e6);
        settle(20);
        advance(ScreenVideo::BACK_TURN_MS);
        settle(20);
        advance(ScreenVideo::BACK_LEAVE_MS);
        settle(500);
        const double longest = watch.longest();
        if (shell.current_slug() != SCREEN_SELECTION_VIDEO)
            failed = true;
        return longest;
    };

    shell.init([&](Main& m) {
        m.set_language_texts(read_catalogue(QStringLiteral(PIB_DATA_DIR "/xml/language_en.xml")),
                             read_catalogue(QStringLiteral(PIB_DATA_DIR "/xml/language_cy.xml")));
        m.update_lang();
    });
    global.save_language(QStringLiteral("en"));
    if (monitors.last())
        monitors.last()->report(false);
    go(SCREEN_INTRO);
    settle(500);
    const double home_before = rss_mib();

    // One visit of every screen.
    const double first_leave = visit_video();
    const double after_first_song = rss_mib();
    for (const QString& name : {SCREEN_SELECTION_GAME, SCREEN_GAME, SCREEN_SELECTION_GAME, SCREEN_SELECTION_STORY,
                                SCREEN_PHOTO, SCREEN_INTRO})
        go(name);
    settle(500);
    const double start = rss_mib();

    std::vector<double> leaves;
    std::vector<double> curve;
    for (int i = 0; i < visits && !failed; ++i) {
        leaves.push_back(visit_video());
        go(SCREEN_INTRO);
        curve.push_back(rss_mib());
    }
    shell.clean_up();
    if (failed) {
        std::fprintf(stderr, "bench_video_leave: the song did not play, or back did not reach the video list\n");
        return 1;
    }

    const double longest = *std::max_element(leaves.begin(), leaves.end());
    const double end = curve.back();
    const double growth = (end - start) / start * 100;
    std::printf("platform %s, %d visits of the video screen (%d screen switches), %d ms of song each\n",
                qPrintable(QGuiApplication::platformName()), visits, visits * 3, play_ms);
    std::printf("leaving the video screen, longest UI-thread step: first %.1f ms; then median %.1f ms, max %.1f ms "
                "(goal 50 ms: %s)\n",
                first_leave, median(leaves), longest, longest <= 50 ? "met" : "MISSED");
    std::printf("the back call alone (it lets the stream go): at most %.1f ms\n", longest_back);
    std::printf("memory: home %.1f MiB before any song, %.1f MiB after the first; after every screen %.1f MiB\n",
                home_before, after_first_song, start);
    QString line;
    for (size_t i = 0; i < curve.size(); ++i)
        line += QString::asprintf(" %.0f", curve[i]);
    std::printf("memory after each visit (MiB):%s\n", qPrintable(line));
    const double peak = *std::max_element(curve.begin(), curve.end());
    std::printf("memory growth over the visits: %+.1f%% at the end, %+.1f%% at the highest (goal at most 3%%: %s)\n",
                growth, (peak - start) / start * 100, growth <= 3 ? "met" : "MISSED");
    return longest <= 50 && growth <= 3 ? 0 : 2;
}
