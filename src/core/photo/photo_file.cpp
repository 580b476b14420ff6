/*
 * Stores bytes through a temporary file that replaces the target only on commit. The asynchronous
 * write runs write_now on a worker with its own copies of the arguments, then turns the returned
 * text, empty on success, into one of two signals.
 */
#include "core/photo/photo_file.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

QString PhotoFileWrite::write_now(const FileArea& area, const QString& relative, const QByteArray& bytes)
{
    const QString path = area.path(relative);
    if (!area.writable() || path.isEmpty())
        return QStringLiteral("not a place to write: ") + relative;
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return QStringLiteral("cannot make the folder of ") + relative;
    QSaveFile file(path);
    // A short write counts as a failure too; the old file stays until commit succeeds.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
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
    task_.start([area, relative, bytes] { return write_now(area, relative, bytes); },
                [this](const QString& error) {
                    if (error.isEmpty())
                        emit file_completed();
                    else
                        emit io_error(error);
                });
}
