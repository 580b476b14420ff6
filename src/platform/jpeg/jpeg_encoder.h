#pragma once

#include "platform/worker.h"

#include <QByteArray>
#include <QImage>
#include <QObject>
#include <QString>
#include <functional>

struct JpegResult {
    QByteArray bytes;
    QString error; // empty on success
};

// Baseline JPEG through libjpeg: YCbCr 4:2:0, the standard Huffman tables, and no metadata at all
// (no JFIF or EXIF segment, no comment): the file says nothing about where or on what it was
// made. Transparent parts are laid on white. quality on the usual scale of 1 to 100.
// Safe on any thread.
JpegResult encode_jpeg(const QImage& image, int quality);

// Encodes one image on a worker thread; complete() (then bytes()) or failed() arrive queued on
// the encoder's thread, so the screen never waits. Make a new encoder per image; destroying it
// drops the result.
class JpegEncoder : public QObject {
    Q_OBJECT
public:
    static constexpr int QUALITY = 100;

    explicit JpegEncoder(QObject* parent = nullptr) : QObject(parent) {}

    // Once per encoder; a second call is ignored.
    void encode(const QImage& image, int quality = QUALITY);
    // The same for an image that make_image draws first, on the worker too (it must touch
    // nothing but what it holds).
    void encode(std::function<QImage()> make_image, int quality = QUALITY);
    bool busy() const { return task_.pending(); }
    const QByteArray& bytes() const { return bytes_; }

signals:
    void complete();
    void failed(const QString& error);

private:
    WorkerTask<JpegResult> task_;
    bool started_ = false;
    QByteArray bytes_;
};
