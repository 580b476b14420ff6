/*
 * Compresses an image to JPEG in memory, on the calling thread through encode_jpeg() or on a
 * worker through JpegEncoder. The image is first flattened to opaque 32-bit pixels, whose rows
 * compress() feeds to libjpeg. Fatal libjpeg errors come back as a jump into compress(), which
 * turns them into a message, so callers see a JpegResult with either bytes or an error.
 */
#include "platform/jpeg/jpeg_encoder.h"

#include <QPainter>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>

#include <jpeglib.h>

namespace {

// libjpeg reports fatal errors through error_exit, which must not return: jump back out.
struct ErrorManager {
    // Must stay the first member: on_error() gets a pointer to this part and casts it to the whole
    // struct.
    jpeg_error_mgr pub;
    std::jmp_buf escape;
    char message[JMSG_LENGTH_MAX];
};

void on_error(j_common_ptr cinfo)
{
    auto* errors = reinterpret_cast<ErrorManager*>(cinfo->err);
    (*cinfo->err->format_message)(cinfo, errors->message);
    std::longjmp(errors->escape, 1);
}

// Replaces libjpeg's default, which prints messages to stderr.
void no_output(j_common_ptr) {}

// The pixels as 32-bit B, G, R, X in memory, opaque.
QImage opaque_rgb32(const QImage& image)
{
    if (!image.hasAlphaChannel())
        return image.format() == QImage::Format_RGB32 ? image : image.convertToFormat(QImage::Format_RGB32);
    QImage out(image.size(), QImage::Format_RGB32);
    // A new QImage has undefined pixels, and the blend needs a background: half-transparent black
    // comes out mid-grey.
    out.fill(Qt::white);
    QPainter p(&out);
    p.drawImage(0, 0, image);
    return out;
}

// Everything libjpeg touches between setjmp and longjmp is plain data, so the jump skips no
// destructor.
bool compress(const QImage& pixels, int quality, unsigned char** out, unsigned long* size, char* message)
{
    jpeg_compress_struct cinfo;
    ErrorManager errors;
    cinfo.err = jpeg_std_error(&errors.pub);
    errors.pub.error_exit = on_error;
    errors.pub.output_message = no_output;
    // Set before jpeg_create_compress(), which can itself fail through error_exit. It gives 0 when
    // first passed and 1 when on_error() jumps back.
    if (setjmp(errors.escape)) {
        std::snprintf(message, JMSG_LENGTH_MAX, "%s", errors.message);
        jpeg_destroy_compress(&cinfo);
        return false;
    }
    jpeg_create_compress(&cinfo);
    // With a null buffer and size 0, libjpeg allocates the output itself and the caller must free
    // it.
    jpeg_mem_dest(&cinfo, out, size);
    cinfo.image_width = JDIMENSION(pixels.width());
    cinfo.image_height = JDIMENSION(pixels.height());
    cinfo.input_components = 4;
#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
    // RGB32 is a native 32-bit word, so its byte order in memory follows the machine. The X byte
    // is padding.
    cinfo.in_color_space = JCS_EXT_BGRX;
#else
    cinfo.in_color_space = JCS_EXT_XRGB;
#endif
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, quality, TRUE);
    // After jpeg_set_defaults(), which would overwrite both flags.
    cinfo.write_JFIF_header = FALSE;
    cinfo.write_Adobe_marker = FALSE;
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW rows[16];
        JDIMENSION n = 0;
        // Up to 16 rows a call: an image 40 rows high goes in as 16, 16 and 8. libjpeg advances
        // next_scanline by the rows it took.
        while (n < 16 && cinfo.next_scanline + n < cinfo.image_height) {
            rows[n] = const_cast<JSAMPROW>(pixels.constScanLine(int(cinfo.next_scanline + n)));
            ++n;
        }
        jpeg_write_scanlines(&cinfo, rows, n);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    return true;
}

} // namespace

JpegResult encode_jpeg(const QImage& image, int quality)
{
    JpegResult result;
    if (image.isNull()) {
        result.error = QStringLiteral("no image");
        return result;
    }
    const QImage pixels = opaque_rgb32(image);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    char message[JMSG_LENGTH_MAX] = {};
    if (compress(pixels, qBound(1, quality, 100), &out, &size, message))
        result.bytes = QByteArray(reinterpret_cast<const char*>(out), qsizetype(size));
    else
        result.error = QString::fromLocal8Bit(message);
    // Needed after success, since QByteArray made its own copy. free() accepts null if nothing was
    // allocated.
    std::free(out);
    return result;
}

void JpegEncoder::encode(const QImage& image, int quality)
{
    encode([image] { return image; }, quality);
}

void JpegEncoder::encode(std::function<QImage()> make_image, int quality)
{
    // Never reset, so an encoder stays used up even after a failure.
    if (started_)
        return;
    started_ = true;
    task_.start([make_image = std::move(make_image), quality] { return encode_jpeg(make_image(), quality); },
                [this](JpegResult result) {
                    if (!result.error.isEmpty()) {
                        emit failed(result.error);
                        return;
                    }
                    // Stored before the signal, so that a slot can already read bytes().
                    bytes_ = std::move(result.bytes);
                    emit complete();
                });
}
