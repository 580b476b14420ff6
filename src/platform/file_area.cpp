/*
 * Maps relative names onto a root folder and reads, replaces and deletes files there. The
 * operations that take a name resolve it through path(), whose empty result for an unacceptable
 * name becomes their refusal. The writable flag gates every change to the folder. The sweep for
 * leftover temporaries walks the tree directly and cannot tell a dead one from a write in
 * progress, so it belongs before the first write. Two free functions choose the default folders.
 */
#include "platform/file_area.h"

#include "core/diagnostics.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QDirIterator>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStandardPaths>

FileArea::FileArea(QString root, bool writable) : root_(QDir::cleanPath(std::move(root))), writable_(writable) {}

bool FileArea::is_safe_relative(const QString& relative)
{
    if (relative.isEmpty() || relative.startsWith(u'/') || relative.contains(u'\\') || relative.contains(QChar(0)))
        return false;
    const auto parts = relative.split(u'/');
    // Splitting "xml/" gives "xml" and "", and "a//b" has an empty middle part, so both are
    // refused just as "../a" is.
    for (const auto& part : parts) {
        if (part.isEmpty() || part == u"." || part == u"..")
            return false;
    }
    return true;
}

QString FileArea::path(const QString& relative) const
{
    if (!is_safe_relative(relative))
        return {};
    return root_ + u'/' + relative;
}

bool FileArea::exists(const QString& relative) const
{
    const QString p = path(relative);
    // A folder of that name counts as absent, which keeps read() and remove() to files.
    return !p.isEmpty() && QFileInfo(p).isFile();
}

qint64 FileArea::size(const QString& relative) const
{
    return exists(relative) ? QFileInfo(path(relative)).size() : -1;
}

bool FileArea::read(const QString& relative, QByteArray* out) const
{
    if (!exists(relative))
        return false;
    QFile f(path(relative));
    if (!f.open(QIODevice::ReadOnly))
        return false;
    *out = f.readAll();
    return true;
}

bool FileArea::write(const QString& relative, const QByteArray& bytes) const
{
    QString error;
    if (write(relative, bytes, &error))
        return true;
    trace(QStringLiteral("[FileArea write] ") + error);
    return false;
}

bool FileArea::write(const QString& relative, const QByteArray& bytes, QString* error) const
{
    const QString p = path(relative);
    if (!writable_ || p.isEmpty()) {
        *error = QStringLiteral("refused: ") + relative;
        return false;
    }
    // QSaveFile puts its temporary beside the target, so the folder has to exist before open().
    QDir().mkpath(QFileInfo(p).absolutePath());
    QSaveFile f(p);
    // flush() first: commit() does not see a buffered write that failed (a full disk), and
    // would put the cut-off file in place.
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.flush() || !f.commit()) {
        *error = QStringLiteral("failed: ") + relative + QStringLiteral(": ") + f.errorString();
        f.cancelWriting();
        return false;
    }
    return true;
}

bool FileArea::remove(const QString& relative) const
{
    return writable_ && exists(relative) && QFile::remove(path(relative));
}

int FileArea::remove_stale_temporaries() const
{
    if (!writable_)
        return 0;
    // "versions.xml.a1B2c3" matches and "versions.xml" does not. A file meant to stay must not
    // have a name of this shape.
    static const QRegularExpression temporary(QStringLiteral("^.+\\.[^.]+\\.[A-Za-z0-9]{6}$"));
    int removed = 0;
    QDirIterator it(root_, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        if (temporary.match(it.fileName()).hasMatch() && QFile::remove(file)) {
            trace(QStringLiteral("removed an unfinished write: ") + QDir(root_).relativeFilePath(file));
            ++removed;
        }
    }
    return removed;
}

QString default_bundle_dir(const QString& application_dir)
{
    const QString beside = application_dir + QStringLiteral("/data");
    // The xml folder is the test, so an unrelated data folder beside the binary is passed over.
    if (QFileInfo(beside + QStringLiteral("/xml")).isDir())
        return QDir::cleanPath(beside);
    return QDir::cleanPath(application_dir + QStringLiteral("/" PIB_INSTALLED_BUNDLE_DIR));
}

QString default_storage_dir()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
}
