// Time from setup_video to the first picture (QVideoSink::videoFrameChanged) for a shipped song,
// a streamed MP4 and an HLS playlist from the content server on loopback; several runs each.
// Goals: 300 ms for a shipped song, 600 ms for a streamed one. The time to video_start (when the
// video screen hides its spinner) is printed beside it. The process's first stream (a child's
// first tap on a song, which also starts the media framework) is counted, as the shipped
// song's first run, and printed on its own too.
//   bench_video_start [--runs N]      (the songs come from tools/make-songs.sh)

#include "platform/video/stage_video_control.h"
#include "support/test_server.h"
#include "bench_options.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTest>
#include <QTimer>
#include <QVideoFrame>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

struct Timing {
    qint64 picture_ms = -1; // to the first picture
    qint64 start_ms = -1;   // to video_start
};

// One run; -1 for what did not come (the address was lost, or 20 s passed).
Timing measure(const QString& address)
{
    StageVideoControl control(FileArea(QStringLiteral(PIB_DATA_DIR), false));
    QEventLoop loop;
    Timing timing;
    QElapsedTimer timer;
    QObject::connect(control.output_sink(), &QVideoSink::videoFrameChanged, &loop, [&](const QVideoFrame& frame) {
        if (frame.isValid() && timing.picture_ms < 0)
            timing.picture_ms = timer.elapsed();
    });
    QObject::connect(&control, &VideoPlayer::video_start, &loop, [&] {
        timing.start_ms = timer.elapsed();
        loop.quit();
    });
    QObject::connect(&control, &VideoPlayer::stream_lost, &loop, &QEventLoop::quit);
    QTimer::singleShot(20000, &loop, &QEventLoop::quit);
    timer.start();
    control.setup_video(address);
    loop.exec();
    control.cleanup();
    // Let the released stream go down on the media thread before the next run.
    if (!QTest::qWaitFor([&] { return control.live_streams() == 0; }, 5000))
        std::fprintf(stderr, "bench_video_start: a released stream is still up after 5 s\n");
    return timing;
}

qint64 median(std::vector<qint64> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

struct Case {
    const char* name;
    QString address;
    int goal_ms;
};

} // namespace

int main(int argc, char** argv)
{
    use_video_bench_defaults();
    QGuiApplication app(argc, argv);
    const int runs = int_option(app.arguments(), "--runs", 9, 1);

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
    // The first stream of a process also starts the media framework and loads its plugins.
    const Timing first = measure(cases[0].address);
    std::printf("first stream in the process (counted with the shipped song): picture %lld ms, video_start %lld ms "
                "(goal %d ms: %s)\n",
                static_cast<long long>(first.picture_ms), static_cast<long long>(first.start_ms), cases[0].goal_ms,
                first.picture_ms >= 0 && first.picture_ms <= cases[0].goal_ms ? "met" : "MISSED");

    bool all_met = true;
    for (const Case& c : cases) {
        std::vector<qint64> pictures;
        std::vector<qint64> starts;
        QString line;
        for (int i = 0; i < runs; ++i) {
            const Timing t = &c == &cases[0] && i == 0 ? first : measure(c.address);
            if (t.picture_ms < 0 || t.start_ms < 0) {
                std::fprintf(stderr, "bench_video_start: %s: no picture from %s\n", c.name, qPrintable(c.address));
                return 1;
            }
            pictures.push_back(t.picture_ms);
            starts.push_back(t.start_ms);
            line += QString::number(t.picture_ms) + u' ';
        }
        const qint64 worst = *std::max_element(pictures.begin(), pictures.end());
        const bool met = worst <= c.goal_ms;
        all_met = all_met && met;
        std::printf("%-18s first picture: median %4lld ms, max %4lld ms (goal %d ms: %s; runs %s)\n"
                    "%-18s video_start:   median %4lld ms, max %4lld ms\n",
                    c.name, static_cast<long long>(median(pictures)), static_cast<long long>(worst), c.goal_ms,
                    met ? "met" : "MISSED", qPrintable(line.trimmed()), "", static_cast<long long>(median(starts)),
                    static_cast<long long>(*std::max_element(starts.begin(), starts.end())));
    }
    return all_met ? 0 : 2;
}
