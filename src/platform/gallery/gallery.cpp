/*
 * Saves pictures as JPEG files in a folder without replacing earlier ones. A writer takes the
 * folder and the time when it is made; its add_image() runs add_now() through a worker task, and
 * the string that comes back, empty for success, turns into complete() or error(). add_now()
 * encodes, fills a hidden temporary and offers place() one name after another until one is free.
 * remove_unfinished() recognises those temporaries by name, so its pattern and the template in
 * add_now() have to change together.
 */
#include "platform/gallery/gallery.h"

#include "platform/jpeg/jpeg_encoder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryFile>
#include <cerrno>
#include <cstdio>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace {

// Bounds the search for a free name within one second; past it add_now() gives up with an error.
constexpr int MOST_NAMES = 1000;

enum class Placed { Yes, Taken, Failed };

// Gives the finished temporary file its final name only where no file is.
Placed place(const QString& temporary, const QString& target)
{
#ifdef Q_OS_UNIX
    // link() fails when the target exists, so checking the name and taking it are a single step,
    // with no gap in which another writer could slip in.
    if (::link(QFile::encodeName(temporary).constData(), QFile::encodeName(target).constData()) == 0)
        return Placed::Yes;
    // Other errors, such as links not being supported, go on to the claim below.
    if (errno == EEXIST)
        return Placed::Taken;
#endif
    // A file system without hard links: claim the name, then move the image over the claim.
    QFile claim(target);
    // NewOnly refuses an existing file, so of two writers after the same name just one gets the
    // claim.
    if (!claim.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        return QFileInfo::exists(target) ? Placed::Taken : Placed::Failed;
    claim.close();
    if (std::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(target).constData()) == 0)
        return Placed::Yes;
    // Otherwise the empty claim would stay behind looking like a picture and keep the name taken.
    QFile::remove(target);
    return Placed::Failed;
}

class FolderGalleryWriter : public GalleryWriter {
public:
    FolderGalleryWriter(QString folder, QDateTime when) : folder_(std::move(folder)), when_(std::move(when)) {}

    void add_image(const QImage& image) override
    {
        // A call made while an earlier image is still being written is ignored and gets no report
        // of its own.
        if (task_.pending())
            return;
        // The work has its own copies and calls a static function, so it never touches this
        // writer, which may be destroyed first.
        task_.start([folder = folder_, image, when = when_] { return FolderGallery::add_now(folder, image, when); },
                    [this](const QString& reason) {
                        if (reason.isEmpty())
                            emit complete();
                        else
                            emit error(reason);
                    });
    }

private:
    QString folder_;
    QDateTime when_;
    WorkerTask<QString> task_;
};

class RefusingWriter : public GalleryWriter {
public:
    void add_image(const QImage&) override
    {
        QMetaObject::invokeMethod(
            this, [this] { emit error(QStringLiteral("this device has no gallery")); }, Qt::QueuedConnection);
    }
};

} // namespace

FolderGallery::FolderGallery(QString folder, std::function<QDateTime()> clock)
    : folder_(std::move(folder)), clock_(clock ? std::move(clock) : [] { return QDateTime::currentDateTime(); })
{
}

bool FolderGallery::accepts_images() const
{
    if (folder_.isEmpty() || !QDir().mkpath(folder_))
        return false;
    // Creating a file is the real test of write access; the probe is deleted again when it goes
    // out of scope.
    QTemporaryFile probe(QDir(folder_).filePath(QStringLiteral(".pib-probe-XXXXXX")));
    return probe.open();
}

std::unique_ptr<GalleryWriter> FolderGallery::writer()
{
    // The clock is read here, so the file name tells when the writer was asked for, not when
    // encoding ended.
    return std::make_unique<FolderGalleryWriter>(folder_, clock_());
}

QString FolderGallery::add_now(const QString& folder, const QImage& image, const QDateTime& when, QString* path)
{
    const JpegResult jpeg = encode_jpeg(image, JpegEncoder::QUALITY);
    if (!jpeg.error.isEmpty())
        return QStringLiteral("not encoded: ") + jpeg.error;
    if (!QDir().mkpath(folder))
        return QStringLiteral("cannot make ") + folder;
    // The temporary sits in the target folder because neither a hard link nor a rename can cross
    // file systems.
    QTemporaryFile temporary(QDir(folder).filePath(QStringLiteral(".Pib-XXXXXX.part")));
    if (!temporary.open() || temporary.write(jpeg.bytes) != jpeg.bytes.size() || !temporary.flush())
        return QStringLiteral("cannot write into ") + folder + QStringLiteral(": ") + temporary.errorString();
#ifdef Q_OS_UNIX
    ::fsync(temporary.handle());
#endif
    // A picture of the user's own, readable like any other (temporary files start private).
    temporary.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                             QFileDevice::ReadOther);
    // The file stays until the object is destroyed; after a successful link that removes only its
    // temporary name.
    temporary.close();
    const QString base = QDir(folder).filePath(QStringLiteral("Pib-") + when.toString(QStringLiteral("yyyyMMdd-HHmmss")));
    for (int n = 1; n <= MOST_NAMES; ++n) {
        // The first try has no number, so when it is taken n = 2 gives "-2.jpg"; there is no "-1".
        const QString target = n == 1 ? base + QStringLiteral(".jpg") : QStringLiteral("%1-%2.jpg").arg(base).arg(n);
        switch (place(temporary.fileName(), target)) {
        case Placed::Yes:
            if (path)
                *path = target;
            return {};
        case Placed::Taken:
            continue;
        case Placed::Failed:
            return QStringLiteral("cannot add ") + target;
        }
    }
    return QStringLiteral("no free name in ") + folder;
}

int FolderGallery::remove_unfinished() const
{
    static const QRegularExpression UNFINISHED(QStringLiteral("^\\.Pib-[A-Za-z0-9]{6}\\.part$"));
    // An empty path would make QDir mean the current directory, and files would be deleted there.
    if (folder_.isEmpty())
        return 0;
    int removed = 0;
    const QDir dir(folder_);
    for (const QFileInfo& file : dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::System)) {
        if (UNFINISHED.match(file.fileName()).hasMatch() && QFile::remove(file.filePath()))
            ++removed;
    }
    return removed;
}

std::unique_ptr<GalleryWriter> NoGallery::writer()
{
    return std::make_unique<RefusingWriter>();
}

QString default_gallery_dir()
{
    QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    if (pictures.isEmpty())
        pictures = QDir::home().filePath(QStringLiteral("Pictures"));
    return QDir(pictures).filePath(QStringLiteral("Pib"));
}
