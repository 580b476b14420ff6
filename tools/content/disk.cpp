/*
 * Wraps the system calls a publication needs, so that a step that fails returns false with a
 * message built from errno. New files go through create, write_all and finish: opened only if
 * absent, written whole, then synced and closed. The live link is changed by making a new link
 * beside it and renaming that over it.
 */
#include "disk.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace disk {

namespace {

QByteArray native(const QString& path)
{
    return QFile::encodeName(path);
}

// Reads errno, so it must run before another system call can change it; hence the callers that
// save errno around close. Returning false lets a caller fail in one statement.
bool fail(QString* error, const QString& what)
{
    *error = QStringLiteral("%1: %2").arg(what, QString::fromLocal8Bit(std::strerror(errno)));
    return false;
}

bool write_all(int fd, const char* data, qint64 size)
{
    while (size > 0) {
        // write may take less than asked; at 1 MiB a call, 2.5 MiB need three calls or more.
        const ssize_t n = ::write(fd, data, size_t(std::min<qint64>(size, 1 << 20)));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= n;
    }
    return true;
}

int create(const QString& path, QString* error)
{
    // O_EXCL makes open fail when the path exists, so nothing is overwritten. The fchmod is needed
    // because the umask cuts the mode given here: under 077 the file would be 0600.
    const int fd = ::open(native(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0)
        fail(error, QStringLiteral("cannot create ") + path);
    else
        ::fchmod(fd, 0644);
    return fd;
}

// Takes over fd and closes it on each path, so callers must not. Data counts as written only after
// fsync and close both succeed.
bool finish(int fd, const QString& path, QString* error)
{
    if (::fsync(fd) != 0) {
        const int e = errno;
        ::close(fd);
        errno = e;
        return fail(error, QStringLiteral("cannot write ") + path);
    }
    if (::close(fd) != 0)
        return fail(error, QStringLiteral("cannot write ") + path);
    return true;
}

} // namespace

bool make_dirs(const QString& path, QString* error)
{
    if (QFileInfo(path).isDir())
        return true;
    // For /a/b/c with only /a present this goes up to /a, then makes /a/b and /a/b/c. The
    // comparison stops it at the root, which is its own parent.
    const QString parent = QFileInfo(path).absolutePath();
    if (parent != path && !make_dirs(parent, error))
        return false;
    if (::mkdir(native(path).constData(), 0755) != 0 && errno != EEXIST)
        return fail(error, QStringLiteral("cannot make ") + path);
    ::chmod(native(path).constData(), 0755);
    return true;
}

bool write_new(const QString& path, const QByteArray& bytes, QString* error)
{
    const int fd = create(path, error);
    if (fd < 0)
        return false;
    if (!write_all(fd, bytes.constData(), bytes.size())) {
        const int e = errno;
        ::close(fd);
        errno = e;
        return fail(error, QStringLiteral("cannot write ") + path);
    }
    return finish(fd, path, error);
}

bool copy_new(const QString& from, const QString& to, QString* error)
{
    const int in = ::open(native(from).constData(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return fail(error, QStringLiteral("cannot read ") + from);
    const int out = create(to, error);
    if (out < 0) {
        ::close(in);
        return false;
    }
    QByteArray buffer(1 << 20, Qt::Uninitialized);
    while (true) {
        const ssize_t n = ::read(in, buffer.data(), size_t(buffer.size()));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            const int e = errno;
            ::close(in);
            ::close(out);
            errno = e;
            return fail(error, QStringLiteral("cannot read ") + from);
        }
        if (n == 0)
            break;
        if (!write_all(out, buffer.constData(), n)) {
            const int e = errno;
            ::close(in);
            ::close(out);
            errno = e;
            return fail(error, QStringLiteral("cannot write ") + to);
        }
    }
    ::close(in);
    return finish(out, to, error);
}

bool link_or_copy(const QString& from, const QString& to, QString* error)
{
    if (::link(native(from).constData(), native(to).constData()) == 0)
        return true;
    return copy_new(from, to, error);
}

bool sync_dir(const QString& path, QString* error)
{
    const int fd = ::open(native(path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return fail(error, QStringLiteral("cannot open ") + path);
    // Syncing the folder makes the names in it last, such as a renamed link; syncing a file does
    // not cover its name.
    const bool ok = ::fsync(fd) == 0;
    const int e = errno;
    ::close(fd);
    errno = e;
    return ok || fail(error, QStringLiteral("cannot sync ") + path);
}

bool same_bytes(const QString& a, const QString& b)
{
    QFile fa(a), fb(b);
    // Files of different size are settled without reading; one that cannot be opened counts as
    // different, and two empty files as the same.
    if (fa.size() != fb.size() || !fa.open(QIODevice::ReadOnly) || !fb.open(QIODevice::ReadOnly))
        return false;
    while (!fa.atEnd()) {
        if (fa.read(1 << 20) != fb.read(1 << 20))
            return false;
    }
    return true;
}

bool switch_link(const QString& link, const QString& target, QString* error)
{
    // The new link must lie in the same folder, as rename works only within one file system. A
    // leftover of the same name is removed first because symlink does not replace.
    const QString fresh = QFileInfo(link).absolutePath() + QStringLiteral("/.live-new-%1").arg(::getpid());
    ::unlink(native(fresh).constData());
    if (::symlink(native(target).constData(), native(fresh).constData()) != 0)
        return fail(error, QStringLiteral("cannot make ") + fresh);
    if (::rename(native(fresh).constData(), native(link).constData()) != 0) {
        const int e = errno;
        ::unlink(native(fresh).constData());
        errno = e;
        return fail(error, QStringLiteral("cannot switch ") + link);
    }
    return sync_dir(QFileInfo(link).absolutePath(), error);
}

QString link_target(const QString& link)
{
    char buffer[4096];
    const ssize_t n = ::readlink(native(link).constData(), buffer, sizeof buffer - 1);
    return n > 0 ? QFile::decodeName(QByteArray(buffer, int(n))) : QString();
}

bool try_lock(const QString& path, QString* error)
{
    const int fd = ::open(native(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0)
        return fail(error, QStringLiteral("cannot open ") + path);
    // flock belongs to this opening of the file, so a second call in the same process is refused
    // too. O_CLOEXEC keeps programs started later from holding the lock on.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const bool held = errno == EWOULDBLOCK;
        ::close(fd);
        if (held) {
            *error = QStringLiteral("another publish or rollback is running on this root (it holds %1)").arg(path);
            return false;
        }
        return fail(error, QStringLiteral("cannot lock ") + path);
    }
    return true; // the descriptor stays open, and the lock held, until the process ends
}

} // namespace disk
