/*
 * Places a picture by one affine transform and reads its turn, scale, bounds and centre back from
 * that transform, so no second copy can drift out of step.
 */
#include "controls/transform/transform_sprite.h"

#include <cmath>

TransformSprite::TransformSprite(QImage picture, QSizeF natural_size, QObject* parent)
    : DisplayNode(parent), picture_(std::move(picture)), size_(natural_size.isEmpty() ? QSizeF(picture_.size()) : natural_size)
{
}

void TransformSprite::set_transform(const QTransform& transform)
{
    if (transform == transform_)
        return;
    transform_ = transform;
    emit transform_changed();
}

qreal TransformSprite::rotation() const
{
    // Qt maps the x axis to (m11, m12), so its direction is the turn: (0, 1) gives 90 degrees.
    return std::atan2(transform_.m12(), transform_.m11()) * 180 / M_PI;
}

qreal TransformSprite::scale_x() const
{
    return std::hypot(transform_.m11(), transform_.m12());
}

QRectF TransformSprite::bounds() const
{
    return transform_.mapRect(QRectF(QPointF(0, 0), size_));
}

QPointF TransformSprite::centre() const
{
    return transform_.map(QPointF(size_.width() / 2, size_.height() / 2));
}

bool TransformSprite::hit(const QPointF& point) const
{
    // A sticker scaled to zero has no inverse, and Qt would return the identity, testing the
    // untransformed box.
    if (!transform_.isInvertible())
        return false;
    return QRectF(QPointF(0, 0), size_).contains(transform_.inverted().map(point));
}

QTransform turn_and_scale(qreal radians, qreal scale, QPointF translation)
{
    const qreal c = std::cos(radians) * scale;
    const qreal s = std::sin(radians) * scale;
    return QTransform(c, s, -s, c, translation.x(), translation.y());
}
