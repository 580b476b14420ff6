#pragma once

#include "platform/camera/camera.h"

#include <QImage>
#include <QList>
#include <QPointF>
#include <QSize>
#include <QSizeF>
#include <QTransform>

// What the photo area shows, as plain data: the photo (filling the area, size in the area's
// units, at any pixel size) and the stickers on it, bottom to top, each a picture of a natural
// size placed by a transform in the area's coordinates; and the size in pixels of the upright
// exported image, the device's screen (empty: the area's size).
struct PhotoScene {
    struct Sticker {
        QImage picture;
        QSizeF size;
        QTransform transform;
    };
    QSize size;
    QImage photo;
    QList<Sticker> stickers;
    QSize pixels;

    QSize export_size() const { return pixels.isEmpty() ? size : pixels; }
    // How much the area is scaled to cover the exported image: on a screen of another shape
    // than the area, the area's middle is kept (a taller screen cuts its sides).
    qreal export_scale() const;
};

// Where the logo's top-left corner goes on every exported image, whatever its turn.
inline constexpr QPointF LOGO_ORIGIN{28.25, 25.25};

// The turn (degrees clockwise) that makes the photo upright, from the camera's turn and how the
// device was held at the capture.
int export_turn(int camera_rotation, DeviceOrientation orientation);

// A transparent image of W × H (turn 0 or 180) or H × W (90 or 270), W × H the scene's export
// size, with the scene scaled to cover it, turned by the turn about the photo's centre and
// centred; stickers beyond the photo are cut at the image's edges. Any other turn counts as 0.
QImage render_scene(const PhotoScene& scene, int turn = 0);

// Draws the logo, unscaled, with its top-left corner at LOGO_ORIGIN.
void stamp_logo(QImage& image, const QImage& logo);

// The exported photo: the scene rendered with the turn, the logo stamped on it.
QImage export_photo(const PhotoScene& scene, int turn, const QImage& logo);
