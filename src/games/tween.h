#pragma once

#include <QtGlobal>

// A movement of one value over time, evaluated at clock readings: the games' figures move on
// the game's own clock, so tests see exactly where they stand.
class Tween {
public:
    enum class Ease { Linear, QuadOut, BounceOut };

    // Starts from `from` at `now`, reaching `to` after `duration_ms`.
    void start(double from, double to, qint64 now, int duration_ms, Ease ease)
    {
        from_ = from;
        to_ = to;
        start_ = now;
        duration_ = duration_ms;
        ease_ = ease;
        active_ = true;
    }
    void stop() { active_ = false; }
    bool active() const { return active_; }
    double to() const { return to_; }

    double value_at(qint64 now) const
    {
        if (duration_ <= 0)
            return to_;
        const double p = qBound(0.0, double(now - start_) / duration_, 1.0);
        return from_ + (to_ - from_) * eased(ease_, p);
    }
    bool done_at(qint64 now) const { return now - start_ >= duration_; }

    static double eased(Ease ease, double p)
    {
        switch (ease) {
        case Ease::Linear:
            return p;
        case Ease::QuadOut:
            return 1 - (1 - p) * (1 - p);
        case Ease::BounceOut:
            if (p < 1 / 2.75)
                return 7.5625 * p * p;
            if (p < 2 / 2.75) {
                p -= 1.5 / 2.75;
                return 7.5625 * p * p + 0.75;
            }
            if (p < 2.5 / 2.75) {
                p -= 2.25 / 2.75;
                return 7.5625 * p * p + 0.9375;
            }
            p -= 2.625 / 2.75;
            return 7.5625 * p * p + 0.984375;
        }
        return p;
    }

private:
    double from_ = 0;
    double to_ = 0;
    qint64 start_ = 0;
    int duration_ = 0;
    Ease ease_ = Ease::Linear;
    bool active_ = false;
};
