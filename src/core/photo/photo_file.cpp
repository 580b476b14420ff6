/*
 * Stores bytes as a file of the storage area and clears the e-mail's numbered photos. write()
 * passes the work to the worker task, which runs write_now(), and the string that comes back picks
 * the signal: empty means success. Destroying the writer sets a shared flag that the job checks
 * before it writes.
 */
#include "core/photo/photo_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>

QString PhotoFileWrite::write_now(const FileArea& area, const QString& relative, const QByteArray& bytes)
{
    const QString path = area.path(relative);
    if (!area.writable() || path.isEmpty())
        return QStringLiteral("not a place to write: ") + relative;
    // QSaveFile does not create folders; mkpath() also succeeds when the folder is already there.
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return QStringLiteral("cannot make the folder of ") + relative;
    QSaveFile file(path);
    // flush() first: commit() does not see a buffered write that failed (a full disk).
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.flush() || !file.commit()) {
        const QString error = file.errorString();
        file.cancelWriting();
        return error.isEmpty() ? QStringLiteral("cannot write ") + relative : error;
    }
    return {};
}

void PhotoFileWrite::write(const FileArea& area, const QString& relative, const QByteArray& bytes)
{
    if (started_)
        return;
    started_ = true;
    // The job captures everything by value, the flag as a shared pointer, so it never touches a
    // writer that may be gone.
    task_.start([area, relative, bytes, dropped = dropped_] {
                    return *dropped ? QStringLiteral("dropped") : write_now(area, relative, bytes);
                },
                [this](const QString& error) {
                    if (error.isEmpty())
                        emit file_completed();
                    else
                        emit io_error(error);
                });
}

int remove_email_photos(const FileArea& storage)
{
    static const QRegularExpression NAME(QStringLiteral("^kelpo_[0-9]{3}\\.jpg$"));
    if (!storage.writable())
        return 0;
    const QString folder = storage.path(QStringLiteral("img"));
    if (folder.isEmpty())
        return 0;
    int removed = 0;
    const QDir dir(folder);
    for (const QFileInfo& file : dir.entryInfoList(QDir::Files | QDir::System | QDir::Hidden)) {
        // kelpo_007.jpg goes, kelpo_7.jpg stays; a file that cannot be removed is not counted.
        if (NAME.match(file.fileName()).hasMatch() && QFile::remove(file.filePath()))
            ++removed;
    }
    return removed;
}
