/*
 * Two measuring tools that work through signals and timers and do not use each other.
 * FirstHomeFrame waits for the home screen, tests it at the start of a frame and reports when that
 * frame has been swapped. ScreenCycle goes back and forth between the home screen and the others:
 * next() makes a switch, and wait_on_screen() arranges the call of next() that follows. waiting_
 * holds the connection a step is waiting on and settle_ its timer, so a step has to drop the old
 * connection before it goes on.
 */
#include "shell/measure.h"

#include "core/diagnostics.h"
#include "core/global_object.h"
#include "core/screen_constants.h"
#include "platform/clock.h"
#include "platform/process_memory.h"
#include "shell/main_shell.h"
#include "shell/tour.h"
#include "screens/game/screen_game.h"
#include "screens/intro/screen_intro.h"
#include "screens/video/screen_video.h"
#include "platform/stall_watch.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <cstdio>
#include <unistd.h>

using namespace ScreenConstants;

namespace {

// The first visible item of that name at or under item, in tree order.
QQuickItem* visible_item(QQuickItem* item, const QString& name)
{
    // A hidden item ends the search of its whole subtree, so a banner on a slide that is not
    // showing is passed over.
    if (!item || !item->isVisible())
        return nullptr;
    if (item->objectName() == name)
        return item;
    for (QQuickItem* child : item->childItems())
        if (QQuickItem* found = visible_item(child, name))
            return found;
    return nullptr;
}

} // namespace

FirstHomeFrame::FirstHomeFrame(QQuickWindow& window, Main& shell, QElapsedTimer since, QObject* parent)
    : QObject(parent), window_(window), shell_(shell), since_(since)
{
    waiting_ = connect(&shell_, &Main::screen_changed, this, &FirstHomeFrame::arm);
}

bool FirstHomeFrame::home_finished(QQuickWindow& window, Main& shell)
{
    // The cast gives null when another screen, or none, is current, which counts as not finished.
    auto* intro = qobject_cast<ScreenIntro*>(shell.current_screen());
    if (!intro || !intro->promo_mc()->showing())
        return false;
    if (intro->promo_mc()->slides().isEmpty())
        return true;
    // The shown slide's banner: its picture is decoded off the UI thread (an Image's status 1:
    // ready).
    QQuickItem* banner = visible_item(window.contentItem(), QStringLiteral("banner"));
    if (!banner)
        return false;
    // Direct children only, and the first image among them decides. A banner that has no image
    // child yet counts as unfinished, so the next frame asks again.
    for (QQuickItem* child : banner->childItems())
        if (child->inherits("QQuickImageBase"))
            return child->property("status").toInt() == 1;
    return false;
}

void FirstHomeFrame::arm()
{
    if (shell_.current_slug() != SCREEN_INTRO)
        return;
    // Dropped at the first arrival, or a later return to the home screen would add a second pair
    // of frame handlers.
    disconnect(waiting_);
    // A frame shows the finished screen when the screen was finished as the frame began.
    frames_ << connect(&window_, &QQuickWindow::afterAnimating, this,
                       [this] { finished_at_frame_start_ = home_finished(window_, shell_); });
    frames_ << connect(&window_, &QQuickWindow::frameSwapped, this, [this] {
        // A picture that becomes ready after the frame began is not counted for this frame; the
        // test at the start of the next one picks it up.
        if (!finished_at_frame_start_)
            return;
        // Both handlers go before the signal is sent, so the frames after this one are not
        // reported too.
        for (const auto& c : std::as_const(frames_))
            disconnect(c);
        frames_.clear();
        trace(QStringLiteral("home screen drawn: %1 ms, peak %2 KiB").arg(since_.elapsed()).arg(peak_resident_kib()));
        emit drawn();
        // For counting the instructions of a start-up: leave at once, as the bare window does.
        if (qEnvironmentVariableIsSet("PIB_EXIT_AT_HOME")) {
            // _exit runs no destructors and flushes no stdio buffers, so the trace line could be
            // lost without this flush.
            std::fflush(nullptr);
            _exit(0);
        }
    });
}

ScreenCycle::ScreenCycle(Services services, QObject* parent) : QObject(parent), services_(std::move(services))
{
    // The home screen is left out because next() returns to it after every other screen anyway.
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
    // After a video that never started, the parts_changed connection is still there; left alone,
    // it could schedule a second next() beside the regular one.
    disconnect(waiting_);
    const bool home_next = services_.shell.current_slug() != SCREEN_INTRO;
    if (home_next) {
        if (services_.watch)
            services_.watch->begin(QStringLiteral("switch to ") + SCREEN_INTRO);
        services_.shell.change_screen(SCREEN_INTRO);
        // Counted on the way home, when the visit is over. With three other screens at_ goes 1, 2,
        // 3, then back to 0, and round_ rises by one. The limit is tested after a finished round,
        // so rounds = 0 still walks one.
        if (++at_ == screens_.size()) {
            at_ = 0;
            ++round_;
            trace(QStringLiteral("screen cycle: round %1, resident %2 KiB").arg(round_).arg(resident_kib()));
            if (round_ >= services_.rounds) {
                // No further switch will close this phase, so it is ended here.
                if (services_.watch)
                    services_.watch->end();
                services_.shell.clean_up();
                return;
            }
        }
        wait_on_screen(SCREEN_INTRO);
    } else {
        const QString& screen = screens_[at_];
        // The links must be in the global object before change_screen() brings up the screen that
        // uses them.
        Tour::hand_over(services_.global, screen);
        if (services_.watch)
            services_.watch->begin(QStringLiteral("switch to ") + screen);
        services_.shell.change_screen(screen);
        wait_on_screen(screen);
    }
}

void ScreenCycle::wait_on_screen(const QString& screen)
{
    const auto settle = [this](int extra_ms) {
        settle_ = services_.clock.call_later(extra_ms + services_.settle_ms, [this] { next(); });
    };
    if (screen == SCREEN_GAME) {
        settle(ScreenGame::TURN_DELAY_MS + ScreenGame::LAUNCH_DELAY_MS);
        return;
    }
    auto* video = screen == SCREEN_VIDEO ? qobject_cast<ScreenVideo*>(services_.shell.current_screen()) : nullptr;
    if (!video) {
        settle(0);
        return;
    }
    // The song plays for the settling time once its picture is up (the spinner gone).
    waiting_ = connect(video, &ScreenVideo::parts_changed, this, [this, video, settle] {
        // parts_changed can come several times on the way; the wait ends at the first one with the
        // player up and the loader gone.
        if (!video->player_visible() || video->loader_visible())
            return;
        disconnect(waiting_);
        settle(0);
    });
    // The limit for a song that does not start: the cycle notes it and moves on, so one bad song
    // cannot hold up the measurement.
    settle_ = services_.clock.call_later(VIDEO_WAIT_MS, [this] {
        trace(QStringLiteral("screen cycle: the song did not start"));
        next();
    });
}
