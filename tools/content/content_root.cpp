/*
 * Manages a folder of numbered content generations, each a folder with a text record beside it,
 * and a link that says which one is live. The object holds only the root path: the state is read
 * from disk on each call, so results follow what other processes do there. live() and kept()
 * decide what prune() may delete, while sweep() clears leftovers of unfinished work. sweep()
 * removes every staging folder, so it must not run while one is being filled.
 */
#include "content_root.h"

#include "disk.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>

namespace {

// Records are small; a bigger file is no record of ours.
constexpr qint64 MAX_RECORD_BYTES = 4 * 1024 * 1024;

// Accepts 1 to 999999999, which fits an int. Leading zeros are refused, so a number has one
// spelling and dir() leads back to the very folder whose name was read. *value is left alone on
// failure.
bool is_number(const QString& text, int* value)
{
    static const QRegularExpression digits(QStringLiteral("^[1-9][0-9]{0,8}$"));
    if (!digits.match(text).hasMatch())
        return false;
    *value = text.toInt();
    return true;
}

} // namespace

// Writes one "key: value" line per entry, repeating the key for lists. parse() splits at line
// breaks, so no value may contain one.
QByteArray GenerationRecord::text() const
{
    QString out;
    out += QStringLiteral("generation: %1\n").arg(generation);
    out += QStringLiteral("published: %1\n").arg(published);
    out += QStringLiteral("kind: %1\n").arg(kind);
    if (!by.isEmpty())
        out += QStringLiteral("by: %1\n").arg(by);
    out += QStringLiteral("content-of: %1\n").arg(content_of);
    out += QStringLiteral("previous: %1\n").arg(previous);
    out += QStringLiteral("base-url: %1\n").arg(base_url);
    for (const QString& s : sources)
        out += QStringLiteral("source: %1\n").arg(s);
    for (const Stamp& s : stamps)
        out += QStringLiteral("timestamp: %1 %2 %3\n").arg(s.relative).arg(s.from).arg(s.to);
    for (const QString& f : added)
        out += QStringLiteral("added: %1\n").arg(f);
    for (const QString& f : changed)
        out += QStringLiteral("changed: %1\n").arg(f);
    for (const QString& f : removed)
        out += QStringLiteral("removed: %1\n").arg(f);
    return out.toUtf8();
}

// Reads the lines in any order: unknown keys are skipped, a repeated single value takes the last
// one, and list entries add up. A number that cannot be read becomes 0.
GenerationRecord GenerationRecord::parse(const QByteArray& text)
{
    GenerationRecord r;
    for (const QString& line : QString::fromUtf8(text).split(u'\n')) {
        const QString key = line.section(QStringLiteral(": "), 0, 0);
        // Takes everything after the first separator, so "source: a: b" gives the value "a: b".
        const QString value = line.section(QStringLiteral(": "), 1);
        if (key == u"generation")
            r.generation = value.toInt();
        else if (key == u"published")
            r.published = value;
        else if (key == u"kind")
            r.kind = value;
        else if (key == u"by")
            r.by = value;
        else if (key == u"content-of")
            r.content_of = value.toInt();
        else if (key == u"previous")
            r.previous = value.toInt();
        else if (key == u"base-url")
            r.base_url = value;
        else if (key == u"source")
            r.sources << value;
        else if (key == u"timestamp") {
            // The fields are split at single spaces, so a stamp's path must have none in it to be
            // read back.
            const QStringList parts = value.split(u' ');
            if (parts.size() == 3)
                r.stamps << Stamp{parts[0], parts[1].toInt(), parts[2].toInt()};
        } else if (key == u"added")
            r.added << value;
        else if (key == u"changed")
            r.changed << value;
        else if (key == u"removed")
            r.removed << value;
    }
    return r;
}

// Made absolute once, so a later change of the working directory does not move the root.
ContentRoot::ContentRoot(const QString& path) : path_(QDir::cleanPath(QDir(path).absolutePath())) {}

QString ContentRoot::dir(int generation) const
{
    return generations_dir() + u'/' + QString::number(generation);
}

QString ContentRoot::record_path(int generation) const
{
    return dir(generation) + QStringLiteral(".txt");
}

// The leading dot keeps a staging folder out of the listings in kept() and prune(), which leave
// hidden entries out.
QString ContentRoot::staging_dir(int generation) const
{
    return generations_dir() + QStringLiteral("/.staging-%1").arg(generation);
}

// 0 means that nothing is live, which is free to use because is_number() starts at 1. The link
// must hold the relative form: "generations/7" less its first 12 characters gives 7, while a
// deeper path fails the number test. A link to a folder that is gone also gives 0.
int ContentRoot::live() const
{
    const QString target = disk::link_target(live_link());
    int n = 0;
    if (!target.startsWith(QStringLiteral("generations/")) || !is_number(target.mid(12), &n))
        return 0;
    return QFileInfo(dir(n)).isDir() ? n : 0;
}

QList<int> ContentRoot::kept() const
{
    QList<int> out;
    const QStringList names = QDir(generations_dir()).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& name : names) {
        int n = 0;
        if (is_number(name, &n) && QFileInfo(record_path(n)).isFile())
            out << n;
    }
    // The listing is ordered by name, with "10" before "9"; prune() needs the oldest number first.
    std::sort(out.begin(), out.end());
    return out;
}

bool ContentRoot::read_record(int generation, GenerationRecord* record) const
{
    QFile f(record_path(generation));
    if (f.size() > MAX_RECORD_BYTES || !f.open(QIODevice::ReadOnly))
        return false;
    *record = GenerationRecord::parse(f.readAll());
    // The number inside must match the file's name, so a record copied under another number is
    // refused. *record has been overwritten by then, even when the result is false.
    return record->generation == generation;
}

// Empty when the path can be used, which includes a path that does not exist yet.
QString ContentRoot::problem() const
{
    const QFileInfo info(path_);
    if (!info.exists())
        return {};
    if (!info.isDir())
        return QStringLiteral("%1 is not a folder").arg(path_);
    const QStringList own{QStringLiteral("generations"), QStringLiteral("live"), QStringLiteral(".lock")};
    for (const QString& name : QDir(path_).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
        if (!own.contains(name) && !name.startsWith(QStringLiteral(".live-new-")))
            return QStringLiteral("%1 holds other files (%2): give a new or empty folder, or a content root").arg(path_, name);
    }
    return {};
}

void ContentRoot::sweep() const
{
    QDir generations(generations_dir());
    for (const QString& name : generations.entryList({QStringLiteral(".staging-*")}, QDir::Dirs | QDir::Hidden))
        QDir(generations.filePath(name)).removeRecursively();
    // QDir::System makes the listing include links whose target is gone. Removing a link leaves
    // its target in place.
    for (const QString& name : QDir(path_).entryList({QStringLiteral(".live-new-*")}, QDir::AllEntries | QDir::System | QDir::Hidden))
        QFile::remove(QDir(path_).filePath(name));
    // Drops records whose folder is missing. Code that writes the record before its folder is in
    // place must not have a sweep run in between.
    for (const QString& name : generations.entryList({QStringLiteral("*.txt")}, QDir::Files)) {
        int n = 0;
        if (is_number(name.chopped(4), &n) && !QFileInfo(dir(n)).isDir())
            QFile::remove(generations.filePath(name));
    }
}

// Keeps the newest `keep` recorded generations, and the live one even if it is older. With 3, 4,
// 5, 6 on disk, keep 2 and 3 live, only 4 is removed and three stay.
void ContentRoot::prune(int keep) const
{
    const int current = live();
    QList<int> all = kept();
    // Generations without a record are never live: they go with the oldest.
    for (const QString& name : QDir(generations_dir()).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        int n = 0;
        // live() does not ask for a record, so the live number has to be spared here explicitly.
        if (is_number(name, &n) && !all.contains(n) && n != current)
            QDir(dir(n)).removeRecursively();
    }
    for (qsizetype i = 0; i + keep < all.size(); ++i) {
        if (all[i] == current)
            continue;
        // The folder goes before the record: if the process stops between the two, the record left
        // over is one that sweep() removes.
        QDir(dir(all[i])).removeRecursively();
        QFile::remove(record_path(all[i]));
    }
}
