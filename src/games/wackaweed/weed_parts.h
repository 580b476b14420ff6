#pragma once

#include "games/tween.h"

#include <QObject>
#include <functional>

// One hole of the garden and the figure in it: Grell (frame 1) or a weed (frame 2, bad). The
// figure rests at y = 20 and rises to y = -200, in the hole's own coordinates.
class WeedHole : public QObject {
    Q_OBJECT
    Q_PROPERTY(int index READ index CONSTANT)
    Q_PROPERTY(int x READ x CONSTANT)
    Q_PROPERTY(int y READ y CONSTANT)
    Q_PROPERTY(int frame READ frame NOTIFY changed)
    Q_PROPERTY(double figure_y READ figure_y NOTIFY moved)
    Q_PROPERTY(bool stars_visible READ stars_visible NOTIFY changed)
public:
    static constexpr double REST_Y = 20;
    static constexpr double UP_Y = -200;
    static constexpr int GRELL = 1;
    static constexpr int WEED = 2;

    WeedHole(int index, int x, int y, QObject* parent = nullptr) : QObject(parent), index_(index), x_(x), y_(y) {}

    int index() const { return index_; }
    int x() const { return x_; }
    int y() const { return y_; }
    int frame() const { return bad ? WEED : GRELL; }
    double figure_y() const { return figure_y_; }
    bool stars_visible() const { return stars_; }

    void set_figure(bool weed)
    {
        bad = weed;
        emit changed();
    }
    void set_stars(bool on)
    {
        stars_ = on;
        emit changed();
    }
    // A new movement replaces the one running, from where the figure stands; `ended` runs
    // when it arrives.
    void move_to(double y, qint64 now, int ms, Tween::Ease ease, std::function<void()> ended = {})
    {
        movement_.start(figure_y_, y, now, ms, ease);
        ended_ = std::move(ended);
    }
    // Brings the figure to where its movement stands at `now`; ends the movement on arrival.
    void step(qint64 now)
    {
        if (!movement_.active())
            return;
        const double y = movement_.value_at(now);
        if (y != figure_y_) {
            figure_y_ = y;
            emit moved();
        }
        if (movement_.done_at(now)) {
            movement_.stop();
            if (auto ended = std::move(ended_))
                ended();
        }
    }
    bool moving() const { return movement_.active(); }

    bool bad = false;
    bool up = false;
    bool hit = false;
    bool goingdown = false;
    double uptime = 0;

signals:
    void changed();
    void moved();

private:
    int index_;
    int x_;
    int y_;
    double figure_y_ = REST_Y;
    bool stars_ = false;
    Tween movement_;
    std::function<void()> ended_;
};

// One of the ten score lights: frame 1 unlit, 2 lit; its scale moves over time.
class ScoreLight : public QObject {
    Q_OBJECT
    Q_PROPERTY(int frame READ frame NOTIFY changed)
    Q_PROPERTY(double scale READ scale NOTIFY changed)
public:
    using QObject::QObject;

    int frame() const { return frame_; }
    double scale() const { return scale_; }
    void set(int frame, double scale, qint64 now, int ms)
    {
        frame_ = frame;
        grow_.start(scale_, scale, now, ms, Tween::Ease::QuadOut);
        emit changed();
    }
    void step(qint64 now)
    {
        if (!grow_.active())
            return;
        scale_ = grow_.value_at(now);
        if (grow_.done_at(now))
            grow_.stop();
        emit changed();
    }

signals:
    void changed();

private:
    int frame_ = 1;
    double scale_ = 1;
    Tween grow_;
};
