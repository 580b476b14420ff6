/*
 * Turns a picture name and a box in device pixels into one decoded image of the size to draw.
 * load_art() checks the name, lists the masters, derives the design size from the first one and
 * asks art_pixel_size() for the target. place_art() is separate arithmetic for drawing, using the
 * same scale rule for Fit and Cover. No state is kept between calls.
 */
#include "platform/art/art_loader.h"

#include <QImageReader>
#include <QList>
#include <algorithm>
#include <cmath>

namespace {

constexpr int LARGEST_SIDE = 4096;
constexpr int MOST_SCALES = 4;

struct Master {
    QString path;
    QSize size;
    int scale;
};

// name.png, name@2x.png, ... while they exist.
QList<Master> masters_of(const FileArea& bundle, const QString& name)
{
    QList<Master> masters;
    for (int scale = 1; scale <= MOST_SCALES; ++scale) {
        const QString file = scale == 1 ? name + QStringLiteral(".png") : name + QStringLiteral("@%1x.png").arg(scale);
        const QString path = bundle.path(QStringLiteral("img/art/") + file);
        QImageReader reader(path);
        const QSize size = reader.canRead() ? reader.size() : QSize();
        // A missing 1× file is skipped, but the first gap after it ends the search: with @2x
        // absent, @3x is not looked at.
        if (size.isEmpty()) {
            if (scale > 1)
                break;
            continue;
        }
        masters.append({path, size, scale});
    }
    return masters;
}

} // namespace

ArtPlacement place_art(const QSizeF& design, const QSizeF& item, ArtFit fit, Qt::Alignment alignment)
{
    const QRectF whole(QPointF(0, 0), item);
    // The default source is the whole picture, which also serves empty sizes and keeps the
    // divisions below away from zero.
    if (fit == ArtFit::Stretch || design.isEmpty() || item.isEmpty())
        return {whole};
    const qreal sx = item.width() / design.width();
    const qreal sy = item.height() / design.height();
    // A 100 × 50 design in a 200 × 200 item has ratios 2 and 4: Fit draws it at 200 × 100, Cover
    // at 400 × 200.
    const QSizeF drawn = design * (fit == ArtFit::Fit ? std::min(sx, sy) : std::max(sx, sy));
    const qreal x = alignment & Qt::AlignLeft    ? 0
                    : alignment & Qt::AlignRight ? item.width() - drawn.width()
                                                 : (item.width() - drawn.width()) / 2;
    const qreal y = alignment & Qt::AlignTop      ? 0
                    : alignment & Qt::AlignBottom ? item.height() - drawn.height()
                                                  : (item.height() - drawn.height()) / 2;
    // Clipping to the item matters under Cover: the 400 × 200 picture, centred, starts at x =
    // -100, so the source begins at 0.25 and is 0.5 wide.
    const QRectF seen = QRectF(QPointF(x, y), drawn) & whole;
    return {seen, QRectF((seen.x() - x) / drawn.width(), (seen.y() - y) / drawn.height(), seen.width() / drawn.width(),
                         seen.height() / drawn.height())};
}

QSize art_pixel_size(const QSizeF& design, const QSizeF& box, ArtFit fit)
{
    if (design.isEmpty() || box.isEmpty())
        return {};
    QSizeF size = box;
    if (fit != ArtFit::Stretch) {
        const qreal sx = box.width() / design.width();
        const qreal sy = box.height() / design.height();
        size = design * (fit == ArtFit::Fit ? std::min(sx, sy) : std::max(sx, sy));
    }
    // Both sides shrink by one factor, which keeps the proportions: 8000 × 4000 becomes 4096 ×
    // 2048.
    const qreal longest = std::max(size.width(), size.height());
    if (longest > LARGEST_SIDE)
        size *= LARGEST_SIDE / longest;
    return QSize(std::max(1, int(std::lround(size.width()))), std::max(1, int(std::lround(size.height()))));
}

bool is_art_name(const QString& name)
{
    // The name becomes part of a file path, so separators and dots are refused, and so is anything
    // over 64 characters.
    if (name.isEmpty() || name.size() > 64)
        return false;
    return std::all_of(name.begin(), name.end(), [](QChar c) {
        return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'_' ||
               c == u'-';
    });
}

ArtResult load_art(const ArtRequest& request)
{
    ArtResult result{request.name, {}, {}};
    if (!is_art_name(request.name))
        return result;
    const QList<Master> masters = masters_of(request.bundle, request.name);
    if (masters.isEmpty())
        return result;
    // Dividing by the scale gives the same design size when only a larger master exists: a 200 ×
    // 100 @2x file yields 100 × 50.
    result.design = QSizeF(masters.first().size) / masters.first().scale;
    const QSize target = art_pixel_size(result.design, request.box, request.fit);
    // With an empty box the result still carries the design size, but no image.
    if (target.isEmpty())
        return result;
    // The smallest master covering the target, else the largest.
    const Master* chosen = &masters.last();
    // Masters are listed by rising scale, so the first that covers the target needs the least
    // shrinking: for 150 × 75, the 200 × 100 one is taken over 300 × 150.
    for (const Master& m : masters) {
        if (m.size.width() >= target.width() && m.size.height() >= target.height()) {
            chosen = &m;
            break;
        }
    }
    QImage image = QImageReader(chosen->path).read();
    if (image.isNull())
        return result;
    // The formats the scene graph draws without converting.
    image.convertTo(image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
    if (image.size() != target)
        image = image.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    result.image = image;
    return result;
}
