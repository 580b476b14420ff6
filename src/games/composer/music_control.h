#pragma once

#include "platform/handle.h"

#include <QObject>
#include <QString>
#include <QVariantList>

class ButtonControl;
class Clock;

// A playback bar: a line across the grid at x, in the holder's units; it takes no taps.
class MusicBar : public QObject {
    Q_OBJECT
    Q_PROPERTY(double x READ x NOTIFY moved)
    Q_PROPERTY(bool takes_taps READ takes_taps CONSTANT)
public:
    explicit MusicBar(double x, QObject* parent = nullptr) : QObject(parent), x_(x) {}
    double x() const { return x_; }
    void set_x(double x)
    {
        if (x == x_)
            return;
        x_ = x;
        emit moved();
    }
    bool takes_taps() const { return takes_taps_; }
    void set_takes_taps(bool on) { takes_taps_ = on; }

signals:
    void moved();

private:
    double x_;
    bool takes_taps_ = true;
};

// The bar driver: moves both bars right on every frame tick by the bar speed for the time
// that has passed on the clock (so late ticks do not slow them), tells the grid which column
// each bar is over, and makes the bars take turns: when the one on the grid reaches the right
// end, the other, gone off to the right, starts again from the left.
class MusicControl : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString the_speed_strng READ the_speed_strng NOTIFY speed_changed)
public:
    // Bar speeds are in units per 1/35 s.
    static constexpr double TICKS_PER_SECOND = 35;
    static constexpr double TURN_X = 935;
    static constexpr int NO_COLUMN = -1;

    explicit MusicControl(Clock& clock, QObject* parent = nullptr);

    void init(MusicBar* bar1, MusicBar* bar2, ButtonControl* grid);
    // "slow" 2.7, "play" 3.3, "fast" 3.7, "stop" 0; any other name stops the bars and keeps
    // the tempo name. Takes effect at the next tick.
    void update_speed(const QString& tempo);
    // Stops the frame ticks.
    void clear_events();

    // The column index (0 to 7) of a bar's x, or NO_COLUMN in a gap or outside the grid: the
    // ranges are open, the fraction of x dropped.
    static int column_at(double x);
    // The columns' ranges of x, column 1 first: {"from", "to"} each, for the view.
    static QVariantList column_ranges();

    double bar_speed() const { return bar_speed_; }
    const QString& the_speed_strng() const { return the_speed_strng_; }
    bool running() const { return frames_.pending(); }

signals:
    void speed_changed();

private:
    void tick(qint64 now);
    void check(MusicBar* bar, int number);

    Clock& clock_;
    MusicBar* bar1_ = nullptr;
    MusicBar* bar2_ = nullptr;
    ButtonControl* grid_ = nullptr;
    double bar_speed_ = 3;
    QString the_speed_strng_ = QStringLiteral("play");
    qint64 last_ = 0;
    Handle frames_;
};
