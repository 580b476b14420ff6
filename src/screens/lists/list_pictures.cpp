/*
 * Turns a local picture file into the image a list entry draws: decoded, stretched to the wanted
 * size, then greyed if asked. Null images pass through both later steps, so a caller need only
 * test the result.
 */
#include "screens/lists/list_pictures.h"

#include "core/images/image_cache.h"

#include <QByteArray>
#include <QFile>
#include <cmath>

namespace ListPictures {

QImage scaled_to(const QImage& picture, QSize size)
{
    // An invalid size, such as a default QSize, means no scaling: the picture keeps its own size.
    if (picture.isNull() || !size.isValid() || picture.size() == size)
        return picture;
    return picture.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

QImage grey_copy(const QImage& picture)
{
    if (picture.isNull())
        return picture;
    QImage out = picture.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < out.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < out.width(); ++x) {
            const QRgb p = line[x];
            const double v = RED_WEIGHT * qRed(p) + GREEN_WEIGHT * qGreen(p) + BLUE_WEIGHT * qBlue(p);
            // Pure red (255, 0, 0) gives 0.212671 * 255 = 54.23, so 54.
            const int g = qBound(0, int(std::lround(v)), 255);
            line[x] = qRgba(g, g, g, qAlpha(p));
        }
    }
    return out;
}

QImage load(const QUrl& file, QSize size, bool grey)
{
    if (!file.isLocalFile())
        return QImage();
    QFile f(file.toLocalFile());
    if (!f.open(QIODevice::ReadOnly))
        return QImage();
    const QImage scaled = scaled_to(decode_picture(f.readAll()), size);
    return grey ? grey_copy(scaled) : scaled;
}

} // namespace ListPictures
