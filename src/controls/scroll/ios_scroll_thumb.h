#pragma once

#include "platform/clock.h"
#include "platform/handle.h"

#include <QObject>
#include <array>

class IOSScrollArea;

// The thin position bar of one axis of an IOSScrollArea. It is drawn from its origin (x, y) as a
// bar WIDTH wide and `length` long with rounded ends; the horizontal bar is turned by 270
// degrees about its origin so that it lies along the area's bottom edge. It shrinks while the
// content is past a limit, and fades out after each show().
class IOSScrollThumb : public QObject {
    Q_OBJECT
    Q_PROPERTY(int axis READ axis CONSTANT)
    Q_PROPERTY(qreal x READ x NOTIFY x_changed)
    Q_PROPERTY(qreal y READ y NOTIFY y_changed)
    Q_PROPERTY(int rotation READ rotation CONSTANT)
    Q_PROPERTY(qreal length READ length NOTIFY length_changed)
    Q_PROPERTY(qreal opacity READ opacity NOTIFY opacity_changed)
    Q_PROPERTY(qreal percent READ percent WRITE set_percent NOTIFY percent_changed)
    Q_PROPERTY(qreal initial_length READ initial_length NOTIFY initial_length_changed)

public:
    static constexpr qreal MARGINS = 2;
    static constexpr qreal WIDTH = 5;
    static constexpr qreal MIN_INIT_HEIGHT = 35;
    static constexpr qreal MIN_HEIGHT = 5;
    static constexpr qreal ALPHA_1 = 0.5;
    static constexpr qreal SCRUNCH_FACTOR = 0.7;
    // Curve points of the rounded ends.
    static constexpr std::array<qreal, 4> HV{WIDTH / 8, MIN_HEIGHT / 8, WIDTH / 2, MIN_HEIGHT / 2};
    static constexpr qreal FADE_STEP = 0.04;
    static constexpr int FADE_MS = 4;
    // The track: the area's length less twice the margins.
    static constexpr qreal TRACK_INSET = 2 * MARGINS;

    // axis: IOSScrollArea::VERTICAL or HORIZONTAL. The area must have its item.
    IOSScrollThumb(Clock& clock, const IOSScrollArea& area, int axis, QObject* parent = nullptr);

    int axis() const { return axis_; }
    qreal x() const { return x_; }
    qreal y() const { return y_; }
    int rotation() const { return axis_is_vertical() ? 0 : 270; }
    qreal length() const { return length_; }
    qreal opacity() const { return opacity_; }
    qreal percent() const { return percent_; }
    qreal initial_x() const { return initial_x_; }
    qreal initial_y() const { return initial_y_; }
    qreal initial_length() const { return initial_length_; }

    // 0 at the start limit, 1 at the end limit, outside [0, 1] past a limit.
    void set_percent(qreal p);
    // Shows the bar at ALPHA_1 and fades it out by FADE_STEP every FADE_MS.
    Q_INVOKABLE void show();
    // The initial length follows the item's size along the axis.
    void update_initial_length();

signals:
    void x_changed();
    void y_changed();
    void length_changed();
    void opacity_changed();
    void percent_changed();
    void initial_length_changed();

private:
    bool axis_is_vertical() const;
    void set_length(qreal length);
    void set_along(qreal value);
    void set_opacity(qreal opacity);
    void fade_step();

    Clock& clock_;
    const IOSScrollArea& area_;
    int axis_;
    qreal x_ = 0;
    qreal y_ = 0;
    qreal initial_x_ = 0;
    qreal initial_y_ = 0;
    qreal initial_length_ = 0;
    qreal length_ = 0;
    qreal opacity_ = 0;
    qreal percent_ = 0;
    Handle fade_;
};
