/*
 * Gives the fuzz targets their process setup, scratch folders, folder snapshots, input cutting and
 * growth, and failure reports. init() has to run before set_file_size_limit(), because it saves
 * the process's starting limit in original_limit() and each later change is built from that copy.
 * Scratch folders belong to a static list, so callers hold only their paths.
 */
#include "fuzz_support.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <sys/resource.h>
#include <vector>

namespace fuzz {

void fail(const char* file, int line, const char* condition, const QString& detail)
{
    std::fprintf(stderr, "fuzz check failed at %s:%d: %s\n", file, line, condition);
    if (!detail.isEmpty())
        std::fprintf(stderr, "  %s\n", detail.toUtf8().constData());
    // abort() need not flush stdio, so the message is pushed out first.
    std::fflush(stderr);
    std::abort();
}

namespace {
void drop_message(QtMsgType, const QMessageLogContext&, const QString&) {}

rlimit& original_limit()
{
    static rlimit limit{RLIM_INFINITY, RLIM_INFINITY};
    return limit;
}
} // namespace

void init()
{
    static bool done = false;
    // A repeated call must stop here: reading the limit again could save an injected one as the
    // original.
    if (done)
        return;
    done = true;
    qInstallMessageHandler(drop_message);
    std::signal(SIGXFSZ, SIG_IGN);
    getrlimit(RLIMIT_FSIZE, &original_limit());
    // QCoreApplication keeps references to argc and argv, so they must live as long as it does.
    static int argc = 1;
    static char name[] = "fuzz";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
}

QString scratch_dir(const QString& name)
{
    // Kept for the whole run, removed when the process ends normally.
    static std::vector<std::unique_ptr<QTemporaryDir>> dirs;
    auto dir = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/pib-fuzz-") + name + QStringLiteral("-XXXXXX"));
    if (!dir->isValid())
        fail(__FILE__, __LINE__, "scratch folder", dir->errorString());
    // Taken before the move below empties dir; links in the temporary path are resolved.
    const QString path = QFileInfo(dir->path()).canonicalFilePath();
    dirs.push_back(std::move(dir));
    return path;
}

void empty_dir(const QString& path)
{
    QDir dir(path);
    for (const QFileInfo& entry : dir.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
        // A link to a folder is removed as a link, leaving its target's contents alone.
        if (entry.isDir() && !entry.isSymLink())
            QDir(entry.filePath()).removeRecursively();
        else
            QFile::remove(entry.filePath());
    }
}

QMap<QString, QByteArray> snapshot(const QString& root)
{
    QMap<QString, QByteArray> out;
    const QDir base(root);
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QFileInfo info = it.fileInfo();
        const QString relative = base.relativeFilePath(path);
        // The slash tells an empty folder from an empty file. A link to a folder takes the other
        // branch and, as it cannot be opened as a file, is kept as unreadable.
        if (info.isDir() && !info.isSymLink()) {
            out.insert(relative + u'/', {});
        } else {
            QFile f(path);
            out.insert(relative, f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArrayLiteral("<unreadable>"));
        }
    }
    return out;
}

QList<QByteArray> split(const QByteArray& input, int count)
{
    static const QByteArray separator = QByteArrayLiteral("\n--8<--\n");
    QList<QByteArray> parts;
    qsizetype from = 0;
    // Stops one short of count, so later separators stay in the last part: with count 2, three
    // separated pieces a, b, c give a, then b and c still joined.
    while (parts.size() < count - 1) {
        const qsizetype at = input.indexOf(separator, from);
        if (at < 0)
            break;
        parts << input.mid(from, at - from);
        from = at + separator.size();
    }
    parts << input.mid(from);
    while (parts.size() < count)
        parts << QByteArray();
    return parts;
}

void repeat_piece(QByteArray& data, qsizetype max_len, const std::function<qsizetype(qsizetype)>& pick)
{
    if (data.isEmpty() || data.size() >= max_len)
        return;
    qsizetype at = pick(data.size());
    QByteArray piece;
    // With no tag from the picked place on, the search starts over from the beginning.
    qsizetype open = data.indexOf('<', at);
    if (open < 0)
        open = data.indexOf('<');
    const qsizetype close = open >= 0 ? data.indexOf('>', open) : -1;
    if (close > open && pick(4) != 0) {
        at = open;
        piece = data.mid(open, close - open + 1);
    } else {
        piece = data.mid(at, 1 + pick(64));
    }
    const qsizetype times = qsizetype(1) << pick(13);
    // Whole copies that still fit: 384 bytes, a cap of 16384 and a 10-byte piece leave room for
    // 1600, even if 4096 were drawn. Zero inserts nothing.
    const qsizetype room = (max_len - data.size()) / piece.size();
    data.insert(at, piece.repeated(std::min(times, room)));
}

bool put_file(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

void set_file_size_limit(qint64 limit)
{
    // Only the soft limit changes; lowering the hard one could not be undone without privileges.
    rlimit value = original_limit();
    if (limit >= 0)
        value.rlim_cur = rlim_t(limit);
    setrlimit(RLIMIT_FSIZE, &value);
}

} // namespace fuzz
