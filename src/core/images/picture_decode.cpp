#include "core/images/picture_decode.h"

#include <QBuffer>
#include <QImageReader>

namespace {

// Pictures larger than this many megabytes once decoded are refused (a tiny file can
// announce a huge picture).
constexpr int DECODE_LIMIT_MB = 64;

// Trailing bytes some writers add after the end of a file.
QByteArray without_padding(const QByteArray& bytes)
{
    qsizetype end = bytes.size();
    while (end > 0) {
        const char c = bytes.at(end - 1);
        if (c != '\0' && c != '\n' && c != '\r' && c != ' ' && c != '\t')
            break;
        --end;
    }
    return bytes.left(end);
}

// The checks made before any pixel is decoded: a known format, and a whole file. The reader is
// left at the start of the picture.
bool picture_whole(const QByteArray& bytes, QImageReader& reader, QString* error)
{
    auto fail = [error](const QString& why) {
        if (error)
            *error = why;
        return false;
    };
    if (bytes.isEmpty())
        return fail(QStringLiteral("empty file"));
    reader.setDecideFormatFromContent(true);
    reader.setAllocationLimit(DECODE_LIMIT_MB);
    const QByteArray format = reader.format();
    if (format.isEmpty())
        return fail(QStringLiteral("not a picture"));
    // The catalogues name JPEG and PNG pictures only. Other formats are refused by their
    // content, whatever the address says: an SVG can name other files (<image href="file:...">)
    // that its decoder would open.
    if (format != "jpeg" && format != "png")
        return fail(QStringLiteral("not a JPEG or PNG picture (%1)").arg(QString::fromLatin1(format)));
    // The JPEG and PNG decoders fill in a cut-off file; a whole file ends in its end marker.
    const QByteArray body = without_padding(bytes);
    if (format == "jpeg" && !body.endsWith("\xff\xd9"))
        return fail(QStringLiteral("truncated JPEG"));
    if (format == "png" && !body.endsWith(QByteArray::fromHex("49454e44ae426082")))
        return fail(QStringLiteral("truncated PNG"));
    return true;
}

} // namespace

QImage decode_picture(const QByteArray& bytes, QString* error)
{
    QByteArray data = bytes;
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    if (!picture_whole(bytes, reader, error))
        return QImage();
    QImage image = reader.read();
    if (image.isNull() && error)
        *error = reader.errorString();
    return image;
}

QSize picture_size(const QByteArray& bytes, QString* error)
{
    QByteArray data = bytes;
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    if (!picture_whole(bytes, reader, error))
        return {};
    const QSize size = reader.size();
    const qint64 bytes_needed = qint64(size.width()) * size.height() * 4;
    if (!size.isValid() || size.isEmpty() || bytes_needed > qint64(DECODE_LIMIT_MB) * 1024 * 1024) {
        if (error)
            *error = QStringLiteral("no usable size in the header");
        return {};
    }
    return size;
}
