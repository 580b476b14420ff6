/*
 * Holds the content's rectangle and announces a change of position or size through that value's
 * own signal; writing the value already held emits nothing, which ends a loop of bindings that
 * write back to each other.
 */
#include "controls/scroll/scroll_item.h"

ScrollItem::ScrollItem(const QString& name, const QRectF& geometry, QObject* parent)
    : QObject(parent), x_(geometry.x()), y_(geometry.y()), width_(geometry.width()), height_(geometry.height())
{
    setObjectName(name);
}

void ScrollItem::set_x(qreal x)
{
    if (x == x_)
        return;
    x_ = x;
    emit x_changed();
}

void ScrollItem::set_y(qreal y)
{
    if (y == y_)
        return;
    y_ = y;
    emit y_changed();
}

void ScrollItem::set_width(qreal width)
{
    if (width == width_)
        return;
    width_ = width;
    emit width_changed();
}

void ScrollItem::set_height(qreal height)
{
    if (height == height_)
        return;
    height_ = height;
    emit height_changed();
}
