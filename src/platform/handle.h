#pragma once

#include <functional>
#include <memory>

// Shared state between a pending piece of work (a delayed call, a timer, a request)
// and the Handle that its owner keeps.
struct HandleState {
    bool cancelled = false;
    bool finished = false;
    std::function<void()> on_cancel;
};

// Owner's side of pending work. Cancelling (or destroying the handle) stops the work;
// a cancelled delayed call never runs.
class Handle {
public:
    Handle() = default;
    explicit Handle(std::shared_ptr<HandleState> state) : state_(std::move(state)) {}
    ~Handle() { cancel(); }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    Handle(Handle&& other) noexcept : state_(std::move(other.state_)) {}
    Handle& operator=(Handle&& other) noexcept
    {
        if (this != &other) {
            cancel();
            state_ = std::move(other.state_);
        }
        return *this;
    }

    void cancel()
    {
        if (!state_)
            return;
        auto s = std::move(state_);
        if (!s->cancelled && !s->finished) {
            s->cancelled = true;
            if (s->on_cancel) {
                auto fn = std::move(s->on_cancel);
                fn();
            }
        }
    }

    // Still waiting to run (or, for a repeating timer, still running).
    bool pending() const { return state_ && !state_->cancelled && !state_->finished; }

private:
    std::shared_ptr<HandleState> state_;
};
