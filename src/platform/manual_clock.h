#pragma once

#include "platform/clock.h"

#include <memory>
#include <vector>

// Virtual time for tests: nothing happens until advance(), which fires what falls due in order.
class ManualClock : public Clock {
public:
    qint64 now_ms() const override { return now_; }
    Handle call_later(int ms, std::function<void()> fn) override;
    Handle every(int ms, std::function<void()> fn) override;
    Handle on_frame(std::function<void(qint64)> fn) override;

    // Moves time forward by ms, running due calls in order of due time, then of scheduling.
    void advance(qint64 ms);
    // Number of calls and timers still pending.
    int pending() const;

private:
    struct Entry {
        qint64 due;
        quint64 seq;
        qint64 period; // 0: one-shot
        std::function<void()> fn;
        std::shared_ptr<HandleState> state;
    };
    Handle add(qint64 delay, qint64 period, std::function<void()> fn);
    void purge();

    qint64 now_ = 0;
    quint64 next_seq_ = 0;
    std::vector<std::shared_ptr<Entry>> entries_;
};
