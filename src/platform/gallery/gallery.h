#pragma once

#include "platform/worker.h"

#include <QDateTime>
#include <QImage>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>

// Adds one image to the device's gallery: complete() once it is there, or error() with the
// reason, both queued (never during add_image). One writer per image; destroying it drops the
// report, not the image.
class GalleryWriter : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    virtual void add_image(const QImage& image) = 0;

signals:
    void complete();
    void error(const QString& reason);
};

// The device's gallery of photos. Every image added is a new one there; none replaces another.
//
// On Android this is the media store: accepts_images() is whether the app holds the permission
// to add pictures (none is needed from Android 10 on; before it, WRITE_EXTERNAL_STORAGE), and a
// writer inserts into MediaStore.Images.Media with RELATIVE_PATH "Pictures/Pib", IS_PENDING 1
// while the JPEG is written through the content resolver, then IS_PENDING 0; the store makes the
// names unique. On iOS it would be the photo library's add-only access. Neither is built here.
class Gallery {
public:
    virtual ~Gallery() = default;
    virtual bool accepts_images() const = 0;
    virtual std::unique_ptr<GalleryWriter> writer() = 0;
};

// A desktop's gallery: a folder of JPEG files (the user's Pictures folder, in a Pib folder).
// It accepts images while the folder can be made and written to. Each image is encoded and
// written on a worker thread under a name of its own ("Pib-20250131-093005.jpg", then
// "...-2.jpg"): a new file is only ever linked in where no file is, so nothing earlier is
// replaced, and a half-written image is never seen under its name.
class FolderGallery : public Gallery {
public:
    // clock: the time that names the files (the wall clock unless given).
    explicit FolderGallery(QString folder, std::function<QDateTime()> clock = {});

    const QString& folder() const { return folder_; }
    bool accepts_images() const override;
    std::unique_ptr<GalleryWriter> writer() override;

    // Encodes and adds the image now, on the calling thread: "" and the file's path in *path
    // on success, else the reason.
    static QString add_now(const QString& folder, const QImage& image, const QDateTime& when, QString* path = nullptr);

    // Removes the half-written images an earlier run left (".Pib-XXXXXX.part", ours only);
    // returns how many.
    int remove_unfinished() const;

private:
    QString folder_;
    std::function<QDateTime()> clock_;
};

// A device without a gallery: it accepts nothing.
class NoGallery : public Gallery {
public:
    bool accepts_images() const override { return false; }
    std::unique_ptr<GalleryWriter> writer() override;
};

// The user's Pictures folder with a Pib folder in it.
QString default_gallery_dir();
