// Downloaded picture bytes, as the picture cache takes them. Only a JPEG or PNG by its content
// is accepted (whatever else the bytes say, and an SVG, GIF, BMP or WebP never, however it is
// dressed); what is accepted decodes within the decoder's memory cap, and the size read from its
// header without decoding (what a screen is told) is the size it decodes to.
#include "core/images/image_cache.h"
#include "fuzz_support.h"

#include <QBuffer>

namespace {

constexpr qint64 DECODED_CAP = 64ll * 1024 * 1024;

// Without the JPEG and PNG decoders (image format plugins) every check here would pass idly.
bool decoders_present()
{
    QImage image(4, 4, QImage::Format_RGB32);
    image.fill(Qt::red);
    for (const char* format : {"jpeg", "png"}) {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        if (!buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, format) || decode_picture(bytes).size() != image.size())
            return false;
    }
    return true;
}

bool jpeg_or_png_signature(const QByteArray& bytes)
{
    return bytes.startsWith("\xff\xd8") || bytes.startsWith(QByteArray::fromHex("89504e470d0a1a0a"));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::init();
    static const bool decoders = decoders_present();
    FUZZ_CHECK(decoders, QStringLiteral("no JPEG or PNG decoder"));
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const QString head = QString::fromLatin1(bytes.left(24).toHex());

    QString why;
    const QImage image = decode_picture(bytes, &why);
    const QSize header_size = picture_size(bytes);
    if (!image.isNull()) {
        FUZZ_CHECK(jpeg_or_png_signature(bytes), head);
        FUZZ_CHECK(qint64(image.width()) * image.height() * 4 <= DECODED_CAP,
                   QStringLiteral("%1x%2").arg(image.width()).arg(image.height()));
        FUZZ_CHECK(header_size == image.size(), QStringLiteral("header %1x%2, decoded %3x%4: %5")
                                                    .arg(header_size.width())
                                                    .arg(header_size.height())
                                                    .arg(image.width())
                                                    .arg(image.height())
                                                    .arg(head));
    } else {
        FUZZ_CHECK(!why.isEmpty());
    }
    if (header_size.isValid())
        FUZZ_CHECK(jpeg_or_png_signature(bytes), head);

    // Other formats, with these bytes inside or after their own header: never taken.
    static const QByteArray SVG_HEAD = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"8\" height=\"8\">"
                                       "<image href=\"file:///etc/hostname\" width=\"8\" height=\"8\"/>";
    const QByteArray others[] = {
        SVG_HEAD + bytes + "</svg>",
        "<?xml version=\"1.0\"?>" + SVG_HEAD + "</svg>" + bytes,
        "GIF89a" + bytes,
        "BM" + bytes,
        "RIFF" + bytes.left(4) + "WEBPVP8 " + bytes.mid(4),
    };
    for (const QByteArray& other : others) {
        if (jpeg_or_png_signature(other))
            continue;
        FUZZ_CHECK(decode_picture(other).isNull(), QString::fromLatin1(other.left(24).toHex()));
        FUZZ_CHECK(!picture_size(other).isValid(), QString::fromLatin1(other.left(24).toHex()));
    }
    return 0;
}
