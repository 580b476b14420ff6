/*
 * Two measuring helpers that follow the shell through screen_changed and current_slug.
 * FirstHomeFrame waits for the home screen, then for the next swapped frame, and reports the time.
 * ScreenCycle alternates between home and the other screens on a settle timer, traces memory after
 * each full round and ends through clean_up. In both, waiting_ holds the one connection being
 * waited on.
 */
#include "shell/measure.h"

#include "core/diagnostics.h"
#include "core/global_object.h"
#include "core/screen_constants.h"
#include "platform/clock.h"
#include "platform/process_memory.h"
#include "shell/main_shell.h"
#include "shell/tour.h"

#include <QQuickWindow>
#include <cstdio>
#include <unistd.h>

using namespace ScreenConstants;

FirstHomeFrame::FirstHomeFrame(QQuickWindow& window, Main& shell, QElapsedTimer since, QObject* parent)
    : QObject(parent), window_(window), shell_(shell), since_(since)
{
    const auto arm = [this] {
        if (shell_.current_slug() != SCREEN_INTRO)
            return;
        // screen_changed comes before the screen is drawn, so the wait moves on to the next frame
        // swap. Dropping the old connection keeps later visits home from arming it again.
        disconnect(waiting_);
        waiting_ = connect(&window_, &QQuickWindow::frameSwapped, this, [this] {
            disconnect(waiting_);
            trace(QStringLiteral("home screen drawn: %1 ms, peak %2 KiB").arg(since_.elapsed()).arg(peak_resident_kib()));
            emit drawn();
            // For counting the instructions of a start-up: leave at once, as the bare window does.
            if (qEnvironmentVariableIsSet("PIB_EXIT_AT_HOME")) {
                // _exit runs no destructors and flushes no stdio buffers, so the trace output has
                // to be flushed first.
                std::fflush(nullptr);
                _exit(0);
            }
        });
    };
    waiting_ = connect(&shell_, &Main::screen_changed, this, arm);
}

ScreenCycle::ScreenCycle(Services services, QObject* parent) : QObject(parent), services_(std::move(services))
{
    for (const QString& screen : all())
        if (screen != SCREEN_INTRO)
            screens_ << screen;
}

void ScreenCycle::start()
{
    const auto begin = [this] {
        disconnect(waiting_);
        trace(QStringLiteral("screen cycle: round 0, resident %1 KiB").arg(resident_kib()));
        settle_ = services_.clock.call_later(services_.settle_ms, [this] { next(); });
    };
    // Home may be up already, in which case no further screen_changed can be counted on.
    if (services_.shell.current_slug() == SCREEN_INTRO) {
        begin();
        return;
    }
    waiting_ = connect(&services_.shell, &Main::screen_changed, this, [this, begin] {
        if (services_.shell.current_slug() == SCREEN_INTRO)
            begin();
    });
}

// Each round: every other screen, each followed by the home screen.
void ScreenCycle::next()
{
    // The shell's slug decides the direction. With two other screens a and b, a round runs a,
    // home, b, home; the second return makes at_ 2, which resets it and counts the round.
    const bool home_next = services_.shell.current_slug() != SCREEN_INTRO;
    if (home_next) {
        services_.shell.change_screen(SCREEN_INTRO);
        if (++at_ == screens_.size()) {
            at_ = 0;
            ++round_;
            trace(QStringLiteral("screen cycle: round %1, resident %2 KiB").arg(round_).arg(resident_kib()));
            // Tested after a completed round, so rounds = 0 still walks one. Returning here leaves
            // no timer armed.
            if (round_ >= services_.rounds) {
                services_.shell.clean_up();
                return;
            }
        }
    } else {
        // The links must be in place before the screen is built and initialised.
        Tour::hand_over(services_.global, screens_[at_]);
        services_.shell.change_screen(screens_[at_]);
    }
    settle_ = services_.clock.call_later(services_.settle_ms, [this] { next(); });
}
