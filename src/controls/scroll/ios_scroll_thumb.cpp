/*
 * Turns a scroll position into the length and place of a bar along one edge of the area.
 * set_percent() drives it: it brings the opacity back up, then derives length and position from
 * the area, its item and the resting values set up by the constructor. A repeating clock callback
 * lowers the opacity until the bar is gone.
 */
#include "controls/scroll/ios_scroll_thumb.h"

#include "controls/scroll/ios_scroll_area.h"

IOSScrollThumb::IOSScrollThumb(Clock& clock, const IOSScrollArea& area, int axis, QObject* parent)
    : QObject(parent), clock_(clock), area_(area), axis_(axis)
{
    if (axis_is_vertical()) {
        initial_x_ = area.x() + area.w() - (WIDTH + MARGINS);
        initial_y_ = area.y() + MARGINS;
    } else {
        initial_x_ = area.x() + MARGINS;
        // Only the margin is taken off here, not WIDTH: turned by 270 degrees, the bar's width
        // points up from its origin and its length to the right.
        initial_y_ = area.y() + area.h() - MARGINS;
    }
    x_ = initial_x_;
    y_ = initial_y_;
    update_initial_length();
    length_ = initial_length_;
}

bool IOSScrollThumb::axis_is_vertical() const
{
    return axis_ == IOSScrollArea::VERTICAL;
}

void IOSScrollThumb::update_initial_length()
{
    const ScrollItem* item = area_.item();
    const qreal window = axis_is_vertical() ? area_.h() : area_.w();
    const qreal content = item ? (axis_is_vertical() ? item->height() : item->width()) : 0;
    // An empty item (a list not built yet) gives a bar as long as the window.
    const qreal length = content > 0 ? window * (window / content) : window;
    // A window of 400 over content of 1600 gives 400 * 0.25 = 100; over 8000 it gives 20, which is
    // raised to 35.
    const qreal initial = qMax(length, MIN_INIT_HEIGHT);
    if (initial == initial_length_)
        return;
    initial_length_ = initial;
    emit initial_length_changed();
}

void IOSScrollThumb::set_length(qreal length)
{
    length = qMax(length, MIN_HEIGHT);
    if (length == length_)
        return;
    length_ = length;
    emit length_changed();
}

void IOSScrollThumb::set_along(qreal value)
{
    qreal& coordinate = axis_is_vertical() ? y_ : x_;
    if (value == coordinate)
        return;
    coordinate = value;
    if (axis_is_vertical())
        emit y_changed();
    else
        emit x_changed();
}

void IOSScrollThumb::set_percent(qreal p)
{
    show();
    if (p != percent_) {
        percent_ = p;
        emit percent_changed();
    }
    const ScrollItem* item = area_.item();
    if (!item)
        return;
    const bool vertical = axis_is_vertical();
    const qreal start = vertical ? initial_y_ : initial_x_;
    const qreal window = vertical ? area_.h() : area_.w();
    const qreal offset = vertical ? item->y() - area_.zero().y() : item->x() - area_.zero().x();
    const qreal content = vertical ? item->height() : item->width();
    const qreal track = window - TRACK_INSET;
    if (p < 0) {
        set_length(initial_length_ - offset * SCRUNCH_FACTOR);
        set_along(start);
    } else if (p > 1) {
        // Past the end the sum is negative: window 400, content 1600 and offset -1250 give -50, so
        // a bar of 100 shrinks by 35 to 65.
        set_length(initial_length_ + (offset + (content - window)) * SCRUNCH_FACTOR);
        // Needs the length set just before, as clamped by set_length(), to keep the bar's far end
        // on the track's end.
        set_along(start + track - length_);
    } else {
        set_length(initial_length_);
        set_along(start + track * p - length_ * p);
    }
}

void IOSScrollThumb::show()
{
    set_opacity(ALPHA_1);
    // The running fade carries on from the new opacity; restarting it on every move would
    // cost a timer per frame.
    if (!fade_.pending())
        fade_ = clock_.every(FADE_MS, [this] { fade_step(); });
}

void IOSScrollThumb::fade_step()
{
    const qreal next = opacity_ - FADE_STEP;
    if (next <= 0) {
        set_opacity(0);
        // show() starts a new fade only when none is pending, so the finished one must be
        // cancelled.
        fade_.cancel();
        return;
    }
    set_opacity(next);
}

void IOSScrollThumb::set_opacity(qreal opacity)
{
    if (opacity == opacity_)
        return;
    opacity_ = opacity;
    emit opacity_changed();
}
