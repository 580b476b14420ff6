/*
 * Times the gaps between ticks of a timer on the watched thread; the longest gap and the number
 * over budget go into the phase's trace line. A phase runs from begin() to end(), and tick() and
 * step() both feed count().
 */
#include "platform/stall_watch.h"

#include "core/diagnostics.h"

#include <algorithm>

StallWatch::StallWatch(QObject* parent) : QObject(parent)
{
    ticker_.setTimerType(Qt::PreciseTimer);
    ticker_.setInterval(1);
    connect(&ticker_, &QTimer::timeout, this, &StallWatch::tick);
}

void StallWatch::begin(const QString& phase)
{
    end();
    // An empty phase_ means that no phase is running, so an unnamed one needs a name.
    phase_ = phase.isEmpty() ? QStringLiteral("(unnamed)") : phase;
    longest_ms_ = 0;
    over_budget_ = 0;
    phase_time_.start();
    last_tick_.start();
    ticker_.start();
}

void StallWatch::end()
{
    if (phase_.isEmpty())
        return;
    tick(); // the step that ends the phase counts too
    ticker_.stop();
    trace(QStringLiteral("stall watch: %1: longest UI-thread step %2 ms, %3 steps over %4 ms, over %5 ms")
              .arg(phase_)
              .arg(longest_ms_, 0, 'f', 1)
              .arg(over_budget_)
              .arg(FRAME_BUDGET_MS)
              .arg(phase_time_.elapsed()));
    phase_.clear();
}

void StallWatch::tick()
{
    if (last_tick_.isValid())
        count(double(last_tick_.nsecsElapsed()) / 1e6);
    last_tick_.start();
}

void StallWatch::count(double ms)
{
    longest_ms_ = std::max(longest_ms_, ms);
    // Exactly 16.7 ms is still within the budget.
    if (ms > FRAME_BUDGET_MS)
        ++over_budget_;
}
