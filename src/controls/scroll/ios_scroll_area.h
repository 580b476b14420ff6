#pragma once

#include "controls/scroll/ios_scroll_thumb.h"
#include "controls/scroll/scroll_item.h"
#include "platform/clock.h"
#include "platform/handle.h"

#include <QObject>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QVariant>
#include <array>

// A touch-scrolled window onto a larger item: the item follows the finger, glides on after
// release, stretches when pulled past either end and springs back. valid_click tells a tap
// from a drag; a list acts on a tap only while it is true.
//
// The area, its item and its thumbs share one coordinate space: the layout that holds them
// (the screen). press/move/release take stage points mapped into that space. The area listens
// to every press while enabled; only a press inside its window starts a drag.
//
// Set-up errors (a bad type or item) are refused: the setter returns false, changes nothing
// and writes the message as a trace line.
class IOSScrollArea : public QObject {
    Q_OBJECT
    Q_PROPERTY(qreal x READ x CONSTANT)
    Q_PROPERTY(qreal y READ y CONSTANT)
    Q_PROPERTY(qreal w READ w CONSTANT)
    Q_PROPERTY(qreal h READ h CONSTANT)
    Q_PROPERTY(int type READ type NOTIFY type_changed)
    Q_PROPERTY(ScrollItem* item READ item NOTIFY item_changed)
    Q_PROPERTY(QPointF zero READ zero NOTIFY item_changed)
    Q_PROPERTY(QRectF mask READ mask NOTIFY item_changed)
    Q_PROPERTY(IOSScrollThumb* vertical_thumb READ vertical_thumb NOTIFY thumbs_changed)
    Q_PROPERTY(IOSScrollThumb* horizontal_thumb READ horizontal_thumb NOTIFY thumbs_changed)
    Q_PROPERTY(bool valid_click READ valid_click NOTIFY valid_click_changed)
    Q_PROPERTY(bool enabled READ enabled NOTIFY enabled_changed)
    Q_PROPERTY(bool dragging READ dragging NOTIFY dragging_changed)
    Q_PROPERTY(bool gliding READ gliding NOTIFY gliding_changed)

public:
    // Axis bits of type.
    static constexpr int VERTICAL = 1;
    static constexpr int HORIZONTAL = 2;
    // Results of overshoot() and half(); overshoot() gives NONE inside the limits.
    static constexpr int NONE = 0;
    static constexpr int START = 1;
    static constexpr int END = 2;

    static constexpr qreal END_PAD = 0;
    static constexpr qreal STRESS_SPEED = 0.5;
    static constexpr qreal MOMENTUM_DEFAULT = 0.276;
    static constexpr qreal MOMENTUM_HASTE = 1.84;
    static constexpr qreal MOMENTUM_CHUNK = 20;
    // Finger travel (pixels, strictly more) that makes a touch a drag.
    static constexpr qreal CLICK_SLOP = 2;
    // Release speeds below this (pixels per step) start no glide.
    static constexpr qreal MIN_SPEED = 3;
    // A free glide ends once its speed is within this of 0.
    static constexpr qreal STOP_SPEED = 0.1;
    // One glide step (nominally 8.3 ms).
    static constexpr int GLIDE_MS = 8;

    static const QString TYPE_ERROR;

    // window: the laid-out rectangle of the area, in its layout's coordinates.
    IOSScrollArea(Clock& clock, const QRectF& window, QObject* parent = nullptr);

    qreal x() const { return x_; }
    qreal y() const { return y_; }
    qreal w() const { return w_; }
    qreal h() const { return h_; }
    QRectF bounds() const { return {x_, y_, w_, h_}; }

    int type() const { return type_; }
    // 1, 2 or 3. Set it before the item; setting it later rebuilds the thumbs.
    Q_INVOKABLE bool set_type(int type);

    ScrollItem* item() const { return item_; }
    // A ScrollItem, or the objectName of a ScrollItem among the area's siblings (children of
    // the area's parent). Records zero, the mask and one thumb per axis of the type.
    Q_INVOKABLE bool set_item(const QVariant& item);
    bool set_item(ScrollItem* item);
    bool set_item(const QString& name);

    QPointF zero() const { return zero_; }
    QRectF mask() const { return mask_; }
    IOSScrollThumb* vertical_thumb() const { return thumbs_[0]; }
    IOSScrollThumb* horizontal_thumb() const { return thumbs_[1]; }

    bool valid_click() const { return valid_click_; }
    bool enabled() const { return enabled_; }
    bool dragging() const { return frames_.pending(); }
    bool gliding() const { return glides_[0].timer.pending() || glides_[1].timer.pending(); }

    // Starts listening for presses.
    Q_INVOKABLE void enable();
    // Stops listening, ends a drag or glide where it stands, and lets every tap count.
    Q_INVOKABLE void disable();

    // Pointer input, in the layout's coordinates.
    Q_INVOKABLE void press(qreal x, qreal y);
    Q_INVOKABLE void move(qreal x, qreal y);
    Q_INVOKABLE void release(qreal x, qreal y);

    // Tests of the item's position on axis (VERTICAL or HORIZONTAL); the item must be set.
    Q_INVOKABLE int overshoot(int axis) const;
    Q_INVOKABLE int half(int axis) const;
    Q_INVOKABLE qreal start_limit(int axis) const;
    Q_INVOKABLE qreal end_limit(int axis) const;
    // Moves the item on axis and updates that axis's thumb.
    Q_INVOKABLE void set_position(int axis, qreal value);

signals:
    void type_changed();
    void item_changed();
    void thumbs_changed();
    void valid_click_changed();
    void enabled_changed();
    void dragging_changed();
    void gliding_changed();

private:
    // Axis index: 0 vertical (y), 1 horizontal (x).
    static int bit(int i) { return 1 << i; }
    static int index(int axis) { return axis == HORIZONTAL ? 1 : 0; }
    bool on(int i) const { return type_ & bit(i); }
    qreal pos(int i) const { return i == 0 ? item_->y() : item_->x(); }
    qreal size(int i) const { return i == 0 ? item_->height() : item_->width(); }
    qreal area_pos(int i) const { return i == 0 ? y_ : x_; }
    qreal area_size(int i) const { return i == 0 ? h_ : w_; }
    qreal zero_at(int i) const { return i == 0 ? zero_.y() : zero_.x(); }
    qreal end_at(int i) const { return zero_at(i) - (size(i) - area_size(i)) - END_PAD; }
    int overshoot_at(int i) const;
    int half_at(int i) const;
    void place(int i, qreal value);

    bool refuse(const QString& operation, const QString& message);
    void build_thumbs();
    void set_valid_click(bool valid);
    void stop_glides();
    void stop_glide(int i);
    void frame_tick();
    void glide_step(int i);

    struct Glide {
        qreal v = 0;
        int sign = 0;
        Handle timer;
    };

    Clock& clock_;
    qreal x_;
    qreal y_;
    qreal w_;
    qreal h_;
    int type_ = VERTICAL;
    ScrollItem* item_ = nullptr;
    QPointF zero_;
    QRectF mask_;
    std::array<IOSScrollThumb*, 2> thumbs_{nullptr, nullptr};
    bool valid_click_ = false;
    bool enabled_ = false;

    // Drag: touch-down point, anchor and the finger's latest point, per axis.
    std::array<qreal, 2> down_{0, 0};
    std::array<qreal, 2> anchor_{0, 0};
    std::array<qreal, 2> finger_{0, 0};
    // The last two per-frame moves; moves_[last_] is the newest.
    std::array<std::array<qreal, 2>, 2> moves_{};
    int move_count_ = 0;
    int last_ = 0;
    Handle frames_;
    std::array<Glide, 2> glides_;
};
