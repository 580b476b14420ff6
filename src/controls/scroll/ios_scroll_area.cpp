/*
 * Moves an item under a window by touch. press() anchors the item and starts a per-frame callback,
 * move() only stores the finger's point, frame_tick() places the item, and release() turns the
 * last two moves into a speed that a timer per axis spends in glide_step(). The pending handles
 * are the state itself: frames_ means dragging, the glide timers mean gliding. Per-axis arrays
 * hold vertical first, so points are stored as {y, x}.
 */
#include "controls/scroll/ios_scroll_area.h"

#include "core/diagnostics.h"

#include <cmath>
#include <limits>

const QString IOSScrollArea::TYPE_ERROR = QStringLiteral("Type must be 1, 2, or 1 | 2 (eg. 3)");

IOSScrollArea::IOSScrollArea(Clock& clock, const QRectF& window, QObject* parent)
    : QObject(parent), clock_(clock), x_(window.x()), y_(window.y()), w_(window.width()), h_(window.height())
{
}

bool IOSScrollArea::refuse(const QString& operation, const QString& message)
{
    trace(QStringLiteral("[IOSScrollArea %1]: %2").arg(operation, message));
    return false;
}

bool IOSScrollArea::set_type(int type)
{
    if (type != VERTICAL && type != HORIZONTAL && type != (VERTICAL | HORIZONTAL))
        return refuse(QStringLiteral("type"), TYPE_ERROR);
    if (type == type_)
        return true;
    // glide_step() does not test the type, so a timer left running would move an axis that is now
    // off.
    stop_glides();
    type_ = type;
    emit type_changed();
    if (item_)
        build_thumbs();
    return true;
}

bool IOSScrollArea::set_item(const QVariant& item)
{
    if (item.typeId() == QMetaType::QString)
        return set_item(item.toString());
    if (auto* object = item.value<QObject*>()) {
        if (auto* scroll_item = qobject_cast<ScrollItem*>(object))
            return set_item(scroll_item);
        return refuse(QStringLiteral("item"), QStringLiteral("not a displayable item: %1").arg(object->objectName()));
    }
    return refuse(QStringLiteral("item"), QStringLiteral("not a displayable item: %1").arg(item.toString()));
}

bool IOSScrollArea::set_item(const QString& name)
{
    ScrollItem* found = parent() && !name.isEmpty()
                            ? parent()->findChild<ScrollItem*>(name, Qt::FindDirectChildrenOnly)
                            : nullptr;
    if (!found)
        return refuse(QStringLiteral("item"), QStringLiteral("no displayable item named \"%1\" beside the area").arg(name));
    return set_item(found);
}

bool IOSScrollArea::set_item(ScrollItem* item)
{
    if (!item)
        return refuse(QStringLiteral("item"), QStringLiteral("not a displayable item: null"));
    stop_glides();
    frames_.cancel();
    item_ = item;
    // Where the item stands now becomes its start limit, so it should be set at rest, not
    // scrolled.
    zero_ = QPointF(item->x(), item->y());
    mask_ = bounds();
    emit item_changed();
    build_thumbs();
    return true;
}

void IOSScrollArea::build_thumbs()
{
    for (int i = 0; i < 2; ++i) {
        delete thumbs_[i];
        thumbs_[i] = nullptr;
        if (!on(i))
            continue;
        auto* thumb = new IOSScrollThumb(clock_, *this, bit(i), this);
        // The thumb is the connection's context, so deleting it in a later rebuild also cuts the
        // link to the old item.
        connect(item_, i == 0 ? &ScrollItem::height_changed : &ScrollItem::width_changed, thumb,
                &IOSScrollThumb::update_initial_length);
        thumbs_[i] = thumb;
    }
    emit thumbs_changed();
}

void IOSScrollArea::set_valid_click(bool valid)
{
    if (valid == valid_click_)
        return;
    valid_click_ = valid;
    emit valid_click_changed();
}

void IOSScrollArea::enable()
{
    if (enabled_)
        return;
    enabled_ = true;
    emit enabled_changed();
}

void IOSScrollArea::disable()
{
    const bool was_dragging = dragging();
    frames_.cancel();
    if (was_dragging)
        emit dragging_changed();
    stop_glides();
    set_valid_click(true);
    if (enabled_) {
        enabled_ = false;
        emit enabled_changed();
    }
}

void IOSScrollArea::stop_glide(int i)
{
    if (!glides_[i].timer.pending())
        return;
    glides_[i].timer.cancel();
    // The other axis may still glide; the signal waits until both are still.
    if (!gliding())
        emit gliding_changed();
}

void IOSScrollArea::stop_glides()
{
    const bool was = gliding();
    glides_[0].timer.cancel();
    glides_[1].timer.cancel();
    if (was)
        emit gliding_changed();
}

// Limits and tests. Content shorter than the window is past its end even where it is also past
// its start, so the end test comes first.
qreal IOSScrollArea::start_limit(int axis) const
{
    return zero_at(index(axis));
}

qreal IOSScrollArea::end_limit(int axis) const
{
    return end_at(index(axis));
}

int IOSScrollArea::overshoot_at(int i) const
{
    // Positions fall as the content scrolls. With zero 100, window 400 and item 1000 the end limit
    // is 100 - 600 = -500: -501 is END, 101 is START. The test leaves out END_PAD, which is 0, so
    // it agrees with end_at().
    const qreal p = pos(i);
    if (p < zero_at(i) - size(i) + area_size(i))
        return END;
    if (p > zero_at(i))
        return START;
    return NONE;
}

int IOSScrollArea::half_at(int i) const
{
    // With the same numbers the midpoint is 100 - 300 = -200, and a position exactly on it counts
    // as END.
    return pos(i) > zero_at(i) - (size(i) - area_size(i)) / 2 ? START : END;
}

int IOSScrollArea::overshoot(int axis) const
{
    return overshoot_at(index(axis));
}

int IOSScrollArea::half(int axis) const
{
    return half_at(index(axis));
}

void IOSScrollArea::set_position(int axis, qreal value)
{
    if (item_)
        place(index(axis), value);
}

// Does not clamp, so a stretched item gives its thumb a value below 0 or above 1. Zero 100, span
// 600 and position -200 give 300 / 600 = 0.5.
void IOSScrollArea::place(int i, qreal value)
{
    if (i == 0)
        item_->set_y(value);
    else
        item_->set_x(value);
    if (IOSScrollThumb* thumb = thumbs_[i]) {
        const qreal span = size(i) - area_size(i) + END_PAD;
        const qreal travel = zero_at(i) - value;
        // Content exactly the window's size has no span: any offset is past a limit.
        const qreal p = span != 0 ? travel / span
                        : travel > 0 ? std::numeric_limits<qreal>::infinity()
                        : travel < 0 ? -std::numeric_limits<qreal>::infinity()
                                     : 0;
        thumb->set_percent(p);
    }
}

void IOSScrollArea::press(qreal x, qreal y)
{
    if (!enabled_)
        return;
    set_valid_click(true);
    stop_glides();
    const bool was_dragging = dragging();
    frames_.cancel();
    if (item_) {
        // An item caught while stretched past its start snaps back before the new anchor is taken.
        for (int i = 0; i < 2; ++i)
            if (on(i) && overshoot_at(i) == START)
                place(i, zero_at(i));
    }
    down_ = {0, 0};
    anchor_ = {0, 0};
    glides_[0].sign = glides_[1].sign = 0;
    if (item_) {
        moves_ = {};
        // Counts one zero move in advance, so a release after a single frame of 10 pixels starts
        // from (0 + 10) / 2 = 5.
        move_count_ = 1;
        last_ = 0;
        // Outside the window frames_ stays empty, so move() and release() ignore this touch.
        if (bounds().contains(QPointF(x, y))) {
            down_ = {y, x};
            finger_ = down_;
            // The drag starts from where the item is.
            anchor_ = {item_->y(), item_->x()};
            frames_ = clock_.on_frame([this](qint64) { frame_tick(); });
        }
    }
    if (was_dragging != dragging())
        emit dragging_changed();
}

void IOSScrollArea::move(qreal x, qreal y)
{
    if (dragging())
        finger_ = {y, x};
}

void IOSScrollArea::frame_tick()
{
    std::array<qreal, 2> step{0, 0};
    for (int i = 0; i < 2; ++i) {
        if (!on(i))
            continue;
        qreal d = finger_[i] - down_[i];
        // Once false, valid_click stays so until the next press or disable(), even if the finger
        // returns.
        if (std::abs(d) > CLICK_SLOP)
            set_valid_click(false);
        const qreal p = pos(i);
        // Half of the present stretch is taken off the pull. With the anchor at the start limit, a
        // finger held 100 pixels beyond it gives offsets of 100, 50, 75, 62.5 on successive
        // frames, settling near 67.
        if (overshoot_at(i) != NONE)
            d -= STRESS_SPEED * (p - (half_at(i) == START ? zero_at(i) : end_at(i)));
        step[i] = anchor_[i] + d - p;
        place(i, anchor_[i] + d);
    }
    last_ ^= 1;
    moves_[last_] = step;
    move_count_ = qMin(move_count_ + 1, 2);
}

void IOSScrollArea::release(qreal x, qreal y)
{
    if (!dragging())
        return;
    finger_ = {y, x};
    frames_.cancel();
    emit dragging_changed();
    const bool was_gliding = gliding();
    for (int i = 0; i < 2; ++i) {
        if (!on(i))
            continue;
        qreal speed = move_count_ >= 2 ? (moves_[0][i] + moves_[1][i]) / 2 : moves_[last_][i];
        if (std::abs(speed) < MIN_SPEED)
            speed = 0;
        if (overshoot_at(i) != NONE)
            speed /= 2;
        Glide& g = glides_[i];
        g.sign = speed > 0 ? 1 : speed < 0 ? -1 : 0;
        g.v = speed;
        // Started even at speed 0, so a stretched item springs back; one at rest inside its limits
        // stops on the first step.
        g.timer = clock_.every(GLIDE_MS, [this, i] { glide_step(i); });
    }
    if (!was_gliding && gliding())
        emit gliding_changed();
}

void IOSScrollArea::glide_step(int i)
{
    Glide& g = glides_[i];
    const int s = overshoot_at(i);
    const int half = half_at(i);
    // sign is the release direction and stays fixed while v may reverse. Inside the limits a speed
    // of 5 loses 0.276 a step and ends at step 18, at 0.032.
    qreal a = MOMENTUM_DEFAULT * g.sign;
    if (s == START) {
        a = MOMENTUM_HASTE;
        // A fast overrun brakes harder: 30 becomes 30 / 1.84 = 16.3, then 14.5 after the usual
        // pull.
        if (g.v > MOMENTUM_CHUNK)
            g.v /= MOMENTUM_HASTE;
    } else if (s == END) {
        a = -MOMENTUM_HASTE;
        if (g.v < -MOMENTUM_CHUNK)
            g.v /= MOMENTUM_HASTE;
    }
    if (a == 0)
        g.v = 0;
    g.v -= a;
    place(i, pos(i) + g.v);

    const qreal p = pos(i);
    const qreal next = p + g.v;
    const qreal zero = zero_at(i);
    const qreal end = end_at(i);
    // Content shorter than the window: both limits pull it, so it comes to rest on its end
    // limit (the window's far edge) when it reaches it.
    if (end > zero && (p == end || (p < end && next >= end) || (p > end && next <= end))) {
        place(i, end);
        stop_glide(i);
        return;
    }
    // Caught at the limit when the next step would cross it, if the release pushed outward or had
    // no speed. A release aimed back inward is not caught here.
    if (s == START && (g.sign > 0 || (g.sign == 0 && half == START)) && next < zero) {
        place(i, half == START ? zero : end);
        stop_glide(i);
    } else if (s == END && (g.sign < 0 || (g.sign == 0 && half == END)) && next > end) {
        if (half == END)
            place(i, end);
        stop_glide(i);
    } else if (s == NONE
               && ((g.sign > 0 && g.v <= STOP_SPEED) || (g.sign < 0 && g.v >= -STOP_SPEED) || (g.v == 0 && a == 0))) {
        stop_glide(i);
    }
}
