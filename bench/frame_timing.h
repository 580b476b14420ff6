/*
 * Turns each simulated display frame into one sample in three parallel series: logic, rendering
 * and their sum. A benchmark builds the timer on a window that can already draw, usually calls
 * wait_frame() once to get a first frame out of the way, then calls step() for every frame and
 * report() or p99() at the end. Window signals stamp the frame while wait_frame() spins the event
 * loop, so both sides meet in frame_start, frame_ms and frame_done.
 */
#pragma once

// Frame timing for the benchmarks that drive a window offscreen on the manual clock: each step
// is the input, the clock's advance by one display frame, and the frame it causes (polish,
// synchronisation and rendering, from afterAnimating to frameSwapped).

#include "platform/manual_clock.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QQuickWindow>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

// Offscreen with the software renderer unless another platform is asked for. Call before the
// application is made.
inline void use_headless_software_renderer()
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_QUICK_BACKEND", "software");
}

// Nearest-rank percentile on a copy, so the caller's samples keep their frame order. For five
// values and p = 0.5 the index is int(0.5 * 4 + 0.5) = 2, the middle one; p = 1.0 gives 4, the
// largest. No samples give 0.
inline double percentile(std::vector<double> v, double p)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    const size_t i = std::min(v.size() - 1, size_t(p * double(v.size() - 1) + 0.5));
    return v[i];
}

struct FrameTimer {
    FrameTimer(QQuickWindow& w, ManualClock& c) : window(w), clock(c)
    {
        clock_ns.start();
        QObject::connect(&window, &QQuickWindow::afterAnimating, [this] { frame_start = clock_ns.nsecsElapsed(); });
        QObject::connect(&window, &QQuickWindow::frameSwapped, [this] {
            frame_ms = double(clock_ns.nsecsElapsed() - frame_start) / 1e6;
            frame_done = true;
        });
    }
    bool wait_frame()
    {
        // Cleared before the update is asked for, so an earlier frame can't end the wait.
        frame_done = false;
        window.update();
        QDeadlineTimer deadline(2000);
        while (!frame_done && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        return frame_done;
    }
    void step(const std::function<void()>& input)
    {
        const qint64 t0 = clock_ns.nsecsElapsed();
        if (input)
            input();
        clock.advance(Clock::FRAME_MS);
        // Taken before wait_frame(), so idle time until afterAnimating falls in neither part.
        const double logic = double(clock_ns.nsecsElapsed() - t0) / 1e6;
        // A frame that misses the two-second limit is left out of all three series, which keeps
        // their indices in line; the clock has moved on all the same.
        if (!wait_frame())
            return;
        logic_ms.push_back(logic);
        render_ms.push_back(frame_ms);
        work_ms.push_back(logic + frame_ms);
    }
    void report(const char* name) const
    {
        std::printf("%s: %zu frames\n", name, work_ms.size());
        std::printf("  frame work (logic + polish/sync/render): p50 %.2f ms  p99 %.2f ms  max %.2f ms\n",
                    percentile(work_ms, 0.5), percentile(work_ms, 0.99), percentile(work_ms, 1.0));
        std::printf("  logic and input:                        p50 %.2f ms  p99 %.2f ms\n",
                    percentile(logic_ms, 0.5), percentile(logic_ms, 0.99));
        std::printf("  polish/sync/render:                     p50 %.2f ms  p99 %.2f ms\n",
                    percentile(render_ms, 0.5), percentile(render_ms, 0.99));
        std::printf("  goal p99 <= 4 ms: %s\n", percentile(work_ms, 0.99) <= 4.0 ? "met" : "NOT met");
    }
    double p99() const { return percentile(work_ms, 0.99); }

    QQuickWindow& window;
    ManualClock& clock;
    QElapsedTimer clock_ns;
    qint64 frame_start = 0;
    double frame_ms = 0;
    bool frame_done = false;
    std::vector<double> logic_ms, render_ms, work_ms;
};
