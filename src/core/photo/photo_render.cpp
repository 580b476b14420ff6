/*
 * Paints a photo scene into the image to export. export_photo() runs render_scene() and then
 * stamp_logo(), so the logo lies above the stickers and is not turned with them. Photo and
 * stickers share one base transform, built from the turn and export_scale(), which keeps each
 * sticker in its place on the photo.
 */
#include "core/photo/photo_render.h"

#include <QPainter>

#include <algorithm>

int export_turn(int camera_rotation, DeviceOrientation orientation)
{
    // Columns: upright, turned left, turned right, upside down, anything else.
    static constexpr int BACK[] = {270, 180, 0, 90, 270};  // camera turned by -90
    static constexpr int FRONT[] = {0, 270, 90, 180, 0};   // camera turned by +90
    int column = 4;
    switch (orientation) {
    case DeviceOrientation::Upright: column = 0; break;
    case DeviceOrientation::RotatedLeft: column = 1; break;
    case DeviceOrientation::RotatedRight: column = 2; break;
    case DeviceOrientation::UpsideDown: column = 3; break;
    case DeviceOrientation::Unknown: break;
    }
    // Only the sign counts: -90 held upright gives BACK[0] = 270, 90 gives FRONT[0] = 0, and zero
    // reads FRONT too.
    return camera_rotation < 0 ? BACK[column] : FRONT[column];
}

qreal PhotoScene::export_scale() const
{
    if (size.isEmpty())
        return 1;
    const QSize out = export_size();
    // The larger ratio leaves no bare edge: an area of 400 × 300 for 800 × 900 pixels gives max(2,
    // 3) = 3, so 1200 wide, with 200 cut from each side.
    return std::max(qreal(out.width()) / size.width(), qreal(out.height()) / size.height());
}

QImage render_scene(const PhotoScene& scene, int turn)
{
    if (turn != 90 && turn != 180 && turn != 270)
        turn = 0;
    const QSize size = scene.size;
    const QSize pixels = scene.export_size();
    const qreal scale = scene.export_scale();
    const QSize out_size = turn % 180 == 0 ? pixels : pixels.transposed();
    QImage out(out_size, QImage::Format_ARGB32_Premultiplied);
    out.fill(Qt::transparent);
    if (out.isNull())
        return out;
    QPainter p(&out);
    p.setClipRect(QRect(QPoint(0, 0), out_size));
    // QPainter applies the last call first: the area's centre moves to the origin, is scaled and
    // turned there, then lands on the image's centre.
    p.translate(out_size.width() / 2.0, out_size.height() / 2.0);
    p.rotate(turn);
    p.scale(scale, scale);
    p.translate(-size.width() / 2.0, -size.height() / 2.0);
    const QTransform base = p.transform();
    // A photo taken at the export's scale is copied pixel for pixel; another one is smoothed.
    p.setRenderHint(QPainter::SmoothPixmapTransform, scene.photo.size() != (QSizeF(size) * scale).toSize());
    if (!scene.photo.isNull())
        p.drawImage(QRectF(QPointF(0, 0), QSizeF(size)), scene.photo);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.setRenderHint(QPainter::Antialiasing);
    for (const PhotoScene::Sticker& sticker : scene.stickers) {
        if (sticker.picture.isNull())
            continue;
        // The left factor acts first, taking the sticker into the area and then into the image;
        // setTransform() replaces the previous sticker's transform.
        p.setTransform(sticker.transform * base);
        p.drawImage(QRectF(QPointF(0, 0), sticker.size), sticker.picture);
    }
    return out;
}

void stamp_logo(QImage& image, const QImage& logo)
{
    if (image.isNull() || logo.isNull())
        return;
    QPainter p(&image);
    p.drawImage(LOGO_ORIGIN, logo);
}

QImage export_photo(const PhotoScene& scene, int turn, const QImage& logo)
{
    QImage image = render_scene(scene, turn);
    stamp_logo(image, logo);
    return image;
}
