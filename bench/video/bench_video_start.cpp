// Time from setup_video to the first picture (QVideoSink::videoFrameChanged) for a shipped song,
// a streamed MP4 and an HLS playlist from the content server on loopback; several runs each.
// Goals: 300 ms for a shipped song, 600 ms for a streamed one.
//   bench_video_start [--runs N]      (the songs come from tools/make-songs.sh)

#include "platform/video/stage_video_control.h"
#include "support/test_server.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTimer>
#include <QVideoFrame>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// Milliseconds to the first picture, or -1 when the address was lost or nothing came in 20 s.
qint64 time_to_first_picture(const QString& address)
{
    StageVideoControl control(FileArea(QStringLiteral(PIB_DATA_DIR), false));
    QEventLoop loop;
    qint64 elapsed = -1;
    QElapsedTimer timer;
    QObject::connect(control.output_sink(), &QVideoSink::videoFrameChanged, &loop, [&](const QVideoFrame& frame) {
        if (frame.isValid() && elapsed < 0) {
            elapsed = timer.elapsed();
            loop.quit();
        }
    });
    QObject::connect(&control, &VideoPlayer::stream_lost, &loop, &QEventLoop::quit);
    QTimer::singleShot(20000, &loop, &QEventLoop::quit);
    timer.start();
    control.setup_video(address);
    loop.exec();
    control.cleanup();
    // Let the released stream go before the next run.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return elapsed;
}

struct Case {
    const char* name;
    QString address;
    int goal_ms;
};

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_MEDIA_BACKEND"))
        qputenv("QT_MEDIA_BACKEND", "gstreamer");
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    int runs = 9;
    const QStringList args = app.arguments();
    if (const int i = args.indexOf("--runs"); i > 0 && i + 1 < args.size())
        runs = std::max(1, args[i + 1].toInt());

    for (const char* song : {PIB_DATA_DIR "/video/song_rainbow.mp4", PIB_CONTENT_DIR "/video/sea/index.m3u8",
                             PIB_CONTENT_DIR "/video/android/sea.mp4"}) {
        if (!QFileInfo::exists(song)) {
            std::fprintf(stderr, "bench_video_start: %s is missing; run tools/make-songs.sh\n", song);
            return 1;
        }
    }
    TestServer server(QStringLiteral(PIB_CONTENT_DIR));
    if (!server.start())
        return 1;

    const std::vector<Case> cases = {
        {"shipped song", "/video/song_rainbow.mp4", 300},
        {"mp4 over loopback", server.url("video/android/sea.mp4").toString(), 600},
        {"hls over loopback", server.url("video/sea/index.m3u8").toString(), 600},
    };
    // The first stream of a process also loads the media framework's plugins.
    std::printf("first stream in the process (not counted): %lld ms\n",
                static_cast<long long>(time_to_first_picture(cases[0].address)));

    bool all_met = true;
    for (const Case& c : cases) {
        std::vector<qint64> times;
        QString line;
        for (int i = 0; i < runs; ++i) {
            const qint64 ms = time_to_first_picture(c.address);
            if (ms < 0) {
                std::fprintf(stderr, "bench_video_start: %s: no picture from %s\n", c.name, qPrintable(c.address));
                return 1;
            }
            times.push_back(ms);
            line += QString::number(ms) + u' ';
        }
        std::sort(times.begin(), times.end());
        const qint64 median = times[times.size() / 2];
        const qint64 worst = times.back();
        const bool met = worst <= c.goal_ms;
        all_met = all_met && met;
        std::printf("%-18s median %4lld ms  max %4lld ms  goal %d ms %s  runs: %s\n", c.name,
                    static_cast<long long>(median), static_cast<long long>(worst), c.goal_ms, met ? "met" : "MISSED",
                    qPrintable(line.trimmed()));
    }
    return all_met ? 0 : 2;
}
