/*
 * Runs timed callbacks on QTimers and tells the time from one monotonic timer shared by all
 * clocks. The public timer functions go through start_timer, where the handle and the timer meet
 * in a HandleState. The timeout holds that state weakly: once it is cancelled or gone, the next
 * timeout deletes the timer without calling back.
 */
#include "platform/clock.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QTimer>

namespace {
QElapsedTimer& monotonic()
{
    static QElapsedTimer t = [] {
        QElapsedTimer e;
        e.start();
        return e;
    }();
    return t;
}
}

QtClock::QtClock() : start_ms_(monotonic().elapsed()) {}

qint64 QtClock::now_ms() const
{
    return monotonic().elapsed() - start_ms_;
}

Handle QtClock::start_timer(int ms, bool repeat, std::function<void()> fn)
{
    auto state = std::make_shared<HandleState>();
    auto* timer = new QTimer;
    timer->setTimerType(Qt::PreciseTimer);
    timer->setSingleShot(!repeat);
    std::weak_ptr<HandleState> weak = state;
    QObject::connect(timer, &QTimer::timeout, timer, [timer, weak, repeat, fn = std::move(fn)] {
        auto s = weak.lock();
        if (!s || s->cancelled) {
            timer->deleteLater();
            return;
        }
        if (!repeat) {
            // Set before fn() runs, so the callback already finds its one-shot finished and with
            // nothing left to cancel.
            s->finished = true;
            s->on_cancel = nullptr;
            timer->deleteLater();
        }
        fn();
    });
    state->on_cancel = [timer] {
        timer->stop();
        timer->deleteLater();
    };
    timer->start(qMax(0, ms));
    return Handle(state);
}

Handle QtClock::call_later(int ms, std::function<void()> fn)
{
    return start_timer(ms, false, std::move(fn));
}

Handle QtClock::every(int ms, std::function<void()> fn)
{
    // A repeating timer of 0 ms would fire on every pass of the event loop.
    return start_timer(qMax(1, ms), true, std::move(fn));
}

Handle QtClock::on_frame(std::function<void(qint64)> fn)
{
    return start_timer(FRAME_MS, true, [this, fn = std::move(fn)] { fn(now_ms()); });
}
