#pragma once

#include "platform/handle.h"

#include <QtGlobal>
#include <functional>

// The one source of time: clock readings, delayed calls, repeating timers and frame ticks.
class Clock {
public:
    static constexpr int FRAME_MS = 16;

    virtual ~Clock() = default;
    virtual qint64 now_ms() const = 0;
    [[nodiscard]] virtual Handle call_later(int ms, std::function<void()> fn) = 0;
    [[nodiscard]] virtual Handle every(int ms, std::function<void()> fn) = 0;
    // Called once per frame with the clock reading.
    [[nodiscard]] virtual Handle on_frame(std::function<void(qint64)> fn) = 0;
};

// Real time on the Qt event loop.
class QtClock : public Clock {
public:
    QtClock();
    qint64 now_ms() const override;
    Handle call_later(int ms, std::function<void()> fn) override;
    Handle every(int ms, std::function<void()> fn) override;
    Handle on_frame(std::function<void(qint64)> fn) override;

private:
    Handle start_timer(int ms, bool repeat, std::function<void()> fn);
    qint64 start_ms_;
};
