/*
 * Shows the frames of one attached camera at a time and draws them turned and cut to fill.
 * Attaching links the camera's frame signal to take_frame(), which keeps the latest picture in
 * frame_ for draw_turned().
 */
#include "platform/camera/camera_surface.h"

#include "platform/camera/camera.h"

#include <QPainter>

// Cuts the sides of a picture that is too wide and the top and bottom of one that is too tall. For
// 1920x1080 on a square target the cut is 1080 wide and starts at x = 420.
QRectF fill_source(const QSize& picture, const QSizeF& target)
{
    if (picture.isEmpty() || target.isEmpty())
        return QRectF(QPointF(0, 0), QSizeF(picture));
    const qreal w = picture.width();
    const qreal h = picture.height();
    const qreal aspect = target.width() / target.height();
    if (w / h > aspect) {
        const qreal cut = h * aspect;
        return QRectF((w - cut) / 2, 0, cut, h);
    }
    const qreal cut = w / aspect;
    return QRectF(0, (h - cut) / 2, w, cut);
}

void draw_filled(QPainter& painter, const QRectF& target, const QImage& picture)
{
    if (picture.isNull())
        return;
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(target, picture, fill_source(picture.size(), target.size()));
}

CameraSurface::CameraSurface(QSizeF size, QObject* parent) : QObject(parent), size_(size) {}

// Detaching here gives back this surface's count on the camera, which would otherwise keep
// running.
CameraSurface::~CameraSurface()
{
    attach_camera(nullptr);
}

void CameraSurface::set_rotation(qreal degrees)
{
    if (degrees == rotation_)
        return;
    rotation_ = degrees;
    emit geometry_changed();
}

void CameraSurface::set_position(qreal x, qreal y)
{
    if (x == x_ && y == y_)
        return;
    x_ = x;
    y_ = y;
    emit geometry_changed();
}

void CameraSurface::attach_camera(Camera* camera)
{
    if (camera == camera_)
        return;
    disconnect(frames_);
    if (camera_)
        camera_->detach();
    camera_ = camera;
    if (camera_) {
        // Linked before attach(), so a frame delivered while the camera starts is not missed;
        // take_frame() then picks up one it already had.
        frames_ = connect(camera_, &Camera::frame_changed, this, &CameraSurface::take_frame);
        camera_->attach();
        take_frame();
    }
    emit attached_changed();
}

void CameraSurface::take_frame()
{
    // An equal cache key means the same image data, so no change is announced for it.
    if (!camera_ || camera_->frame().isNull() || camera_->frame().cacheKey() == frame_.cacheKey())
        return;
    frame_ = camera_->frame();
    emit frame_changed();
}

QImage CameraSurface::draw_turned(const QSize& size, qreal scale) const
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.translate(size.width() / 2.0, size.height() / 2.0);
    p.scale(scale, scale);
    p.rotate(rotation_);
    // Painter transforms reach the points in reverse order: the surface's centre moves to the
    // origin first, then come rotation, scale and the shift to the image's centre.
    p.translate(-width() / 2, -height() / 2);
    draw_filled(p, QRectF(0, 0, width(), height()), frame_);
    return image;
}
