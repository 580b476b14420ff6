#pragma once

#include "platform/camera/camera.h"

#include <QImage>
#include <QObject>
#include <QPointer>
#include <QRectF>
#include <QSizeF>

class QPainter;

// The part of a picture that fills a target of another aspect: its centre, cut to the
// target's aspect.
QRectF fill_source(const QSize& picture, const QSizeF& target);
// Draws the picture so that it fills the target rectangle (see fill_source), smoothly scaled.
void draw_filled(QPainter& painter, const QRectF& target, const QImage& picture);

// A live video surface: a rectangle of a given size that shows a camera's frames (filled),
// turned by rotation degrees about its top-left corner and placed at (x, y) in its layout.
// Detaching the camera keeps the last frame.
class CameraSurface : public QObject {
    Q_OBJECT
    Q_PROPERTY(qreal x READ x NOTIFY geometry_changed)
    Q_PROPERTY(qreal y READ y NOTIFY geometry_changed)
    Q_PROPERTY(qreal width READ width CONSTANT)
    Q_PROPERTY(qreal height READ height CONSTANT)
    Q_PROPERTY(qreal rotation READ rotation NOTIFY geometry_changed)
    Q_PROPERTY(QImage frame READ frame NOTIFY frame_changed)
    Q_PROPERTY(bool attached READ attached NOTIFY attached_changed)

public:
    explicit CameraSurface(QSizeF size, QObject* parent = nullptr);
    ~CameraSurface() override;

    qreal x() const { return x_; }
    qreal y() const { return y_; }
    qreal width() const { return size_.width(); }
    qreal height() const { return size_.height(); }
    qreal rotation() const { return rotation_; }
    const QImage& frame() const { return frame_; }
    bool attached() const { return camera_ != nullptr; }
    Camera* camera() const { return camera_; }

    void set_rotation(qreal degrees);
    void set_position(qreal x, qreal y);
    // Shows the camera's frames from now; nullptr detaches the current camera.
    void attach_camera(Camera* camera);

    // What the surface shows, turned by its rotation about its centre, drawn into a transparent
    // image of the given size with the surface's centre on the image's centre; scale: pixels
    // of the image per unit of the surface.
    QImage draw_turned(const QSize& size, qreal scale = 1) const;

signals:
    void geometry_changed();
    void frame_changed();
    void attached_changed();

private:
    void take_frame();

    QSizeF size_;
    qreal x_ = 0;
    qreal y_ = 0;
    qreal rotation_ = 0;
    QImage frame_;
    QPointer<Camera> camera_;
    QMetaObject::Connection frames_;
};
