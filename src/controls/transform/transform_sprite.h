#pragma once

#include "controls/transform/display_node.h"

#include <QImage>
#include <QMatrix4x4>
#include <QSizeF>
#include <QTransform>

// A picture placed with an affine transform: a sticker on the photo. Its natural box is
// (0, 0, width, height) in its own coordinates; the transform takes it into its container's.
class TransformSprite : public DisplayNode {
    Q_OBJECT
    Q_PROPERTY(QImage picture READ picture CONSTANT)
    Q_PROPERTY(qreal natural_width READ natural_width CONSTANT)
    Q_PROPERTY(qreal natural_height READ natural_height CONSTANT)
    Q_PROPERTY(QMatrix4x4 matrix READ matrix NOTIFY transform_changed)

public:
    // The natural size is the picture's unless given.
    explicit TransformSprite(QImage picture, QSizeF natural_size = {}, QObject* parent = nullptr);

    const QImage& picture() const { return picture_; }
    QSizeF natural_size() const { return size_; }
    qreal natural_width() const { return size_.width(); }
    qreal natural_height() const { return size_.height(); }

    const QTransform& transform() const { return transform_; }
    void set_transform(const QTransform& transform);
    QMatrix4x4 matrix() const { return QMatrix4x4(transform_); }

    // Read from the transform: translation, turn in degrees (clockwise), horizontal scale.
    qreal x() const { return transform_.dx(); }
    qreal y() const { return transform_.dy(); }
    qreal rotation() const;
    qreal scale_x() const;
    // The box's size after the transform (its bounding rectangle in the container).
    QRectF bounds() const;
    // The natural centre through the transform.
    QPointF centre() const;

    bool hit(const QPointF& point) const override;

    // A touch-down on the sticker, in its container's coordinates.
    void touch_down(const QPointF& point) override { emit touched(point); }

signals:
    void transform_changed();
    void touched(QPointF point);

private:
    QImage picture_;
    QSizeF size_;
    QTransform transform_;
};

// Turn (radians, clockwise on the screen) and uniform scale, then a translation.
QTransform turn_and_scale(qreal radians, qreal scale, QPointF translation = {});
