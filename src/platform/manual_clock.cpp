/*
 * Keeps scheduled calls as a list of shared entries: the scheduling methods append through add(),
 * and advance() repeatedly picks the earliest entry, moves now_ to its due time and runs it.
 * Cancelled and finished entries stay listed until the next pass of advance() purges them, so
 * pending() filters them out itself.
 */
#include "platform/manual_clock.h"

#include <algorithm>

Handle ManualClock::add(qint64 delay, qint64 period, std::function<void()> fn)
{
    auto state = std::make_shared<HandleState>();
    entries_.push_back(std::make_shared<Entry>(Entry{now_ + qMax<qint64>(0, delay), next_seq_++, period, std::move(fn), state}));
    return Handle(state);
}

Handle ManualClock::call_later(int ms, std::function<void()> fn)
{
    return add(ms, 0, std::move(fn));
}

Handle ManualClock::every(int ms, std::function<void()> fn)
{
    return add(qMax(1, ms), qMax(1, ms), std::move(fn));
}

Handle ManualClock::on_frame(std::function<void(qint64)> fn)
{
    return add(FRAME_MS, FRAME_MS, [this, fn = std::move(fn)] { fn(now_); });
}

void ManualClock::purge()
{
    entries_.erase(std::remove_if(entries_.begin(), entries_.end(),
                                  [](const auto& e) { return e->state->cancelled || e->state->finished; }),
                   entries_.end());
}

void ManualClock::advance(qint64 ms)
{
    const qint64 target = now_ + qMax<qint64>(0, ms);
    for (;;) {
        purge();
        auto it = std::min_element(entries_.begin(), entries_.end(), [](const auto& a, const auto& b) {
            return a->due != b->due ? a->due < b->due : a->seq < b->seq;
        });
        if (it == entries_.end() || (*it)->due > target)
            break;
        // Held by a copy of the pointer: the callback may schedule more calls, which can
        // reallocate the vector under the iterator.
        auto entry = *it;
        now_ = entry->due;
        // Rescheduled before the call with a fresh seq, so at an equal due time it runs behind
        // calls already queued. After every(10), advance(25) fires at 10 and 20, then leaves now_
        // at 25.
        if (entry->period > 0) {
            entry->due += entry->period;
            entry->seq = next_seq_++;
        } else {
            entry->state->finished = true;
        }
        entry->fn();
    }
    now_ = target;
}

int ManualClock::pending() const
{
    return int(std::count_if(entries_.begin(), entries_.end(),
                             [](const auto& e) { return !e->state->cancelled && !e->state->finished; }));
}
