/*
 * Publishes source folders as a new numbered generation of a content root, brings earlier content
 * back as another new generation, and reports what is live. publish() and rollback() gather a
 * Candidate, settle() turns it into a Plan against the live generation, new_record() numbers it,
 * and write_generation() builds it in staging and switches the live link as its last step. Both
 * take the root's lock before reading the live number their plan is settled against, and prune old
 * generations after the switch has succeeded.
 */
#include "publish.h"

#include "addresses.h"
#include "catalogue_text.h"
#include "content_root.h"
#include "content_tree.h"
#include "core/catalogue/catalogue.h"
#include "disk.h"
#include "media.h"
#include "validate.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <algorithm>
#include <cstdio>
#include <pwd.h>
#include <unistd.h>

namespace {

const QString VERSIONS = QStringLiteral("xml/versions.xml");

// Reads one byte past the cap, so an oversized file comes back longer than MAX_BYTES instead of
// cut to just fit. A file that cannot be opened reads as empty.
QByteArray read_all(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.read(Catalogue::MAX_BYTES + 1) : QByteArray();
}

int timestamp_of(const QString& text)
{
    QStringList notes;
    return Catalogue::timestamp(Catalogue::parse(text.toUtf8(), nullptr, &notes));
}

// A catalogue the app reads, other than the version list, by its relative path.
bool is_catalogue(const QString& relative)
{
    // The file must lie directly in xml/. The prefix and the ending cannot overlap, so cutting
    // four characters from each end leaves the name: "xml/abc.xml" gives "abc".
    if (!relative.startsWith(u"xml/") || relative.count(u'/') != 1 || !relative.endsWith(u".xml") || relative == VERSIONS)
        return false;
    return !Catalogue::root_for(relative.mid(4).chopped(4)).isEmpty();
}

// What a new generation is made of, before it is settled against the live one.
struct Candidate {
    QMap<QString, QString> files;        // every file by relative path, and where its bytes are
    // Each key is in files too: settle() looks there for the baseline when there is no live copy.
    QMap<QString, QString> catalogues;   // the catalogues' texts as they are to be published
    // rollback() leaves this empty, and settle() then compares the bytes itself.
    QSet<QString> same_as_live;          // files known to hold the live generation's bytes
};

// One file of the new generation.
struct Output {
    QString relative;
    QString from;     // a file to copy, or to link when it is the live generation's; else bytes
    QByteArray bytes;
    // Looked at before from and bytes when the file is written; set only where from lies in the
    // live generation.
    bool link = false;
};

struct Plan {
    QList<Output> files;
    QList<GenerationRecord::Stamp> stamps;
    // Filled only against a live generation, so all three stay empty for a first publication.
    QStringList added, changed, removed;
    bool any_change() const { return !stamps.isEmpty() || !added.isEmpty() || !changed.isEmpty() || !removed.isEmpty(); }
};

// Settles the candidate against the live generation (0: none). A catalogue that differs from
// its live copy, timestamp aside, gets a timestamp above the live one; one that does not keeps
// the live copy itself. Where there is no live copy the candidate's own file is the baseline,
// as the app that ships it has it. The version list follows the catalogues, its own timestamp
// raised whenever a row changes; a changed catalogue it lacks is added to it, or devices would
// never fetch it.
Plan settle(const Candidate& c, const ContentRoot& root, int live)
{
    Plan plan;
    // An empty result means "no live copy" throughout: nothing is live, or the path is not a
    // regular file there.
    const auto live_file = [&](const QString& relative) {
        const QString path = live ? root.dir(live) + u'/' + relative : QString();
        return !path.isEmpty() && QFileInfo(path).isFile() ? path : QString();
    };
    // Holds kept and raised timestamps alike, for the version list's rows below.
    QMap<QString, int> stamps; // by catalogue name
    QStringList raised;        // names, in order
    for (auto it = c.catalogues.constBegin(); it != c.catalogues.constEnd(); ++it) {
        const QString& relative = it.key();
        const QString name = relative.mid(4).chopped(4);
        const QString on_live = live_file(relative);
        // Without a live copy this reads the candidate's file, not its text in c.catalogues. A
        // text whose addresses publish() rewrote therefore differs from its baseline and gets a
        // new timestamp.
        const QString baseline = QString::fromUtf8(read_all(on_live.isEmpty() ? c.files.value(relative) : on_live));
        const int base = timestamp_of(baseline);
        // Setting both timestamps to 0 leaves only the content to compare. If that is equal, a
        // different timestamp in the candidate is dropped in favour of the live file's.
        if (with_timestamp(it.value(), 0) == with_timestamp(baseline, 0)) {
            stamps.insert(name, base);
            plan.files << (on_live.isEmpty() ? Output{relative, c.files.value(relative), {}, false} : Output{relative, on_live, {}, true});
            if (live && on_live.isEmpty())
                plan.added << relative;
            continue;
        }
        // With a live timestamp of 41, a candidate carrying 30 gets 42 and one carrying 50 keeps
        // 50; either way the result is above the live one.
        const int next = std::max(base + 1, timestamp_of(it.value()));
        stamps.insert(name, next);
        raised << name;
        plan.files << Output{relative, {}, with_timestamp(it.value(), next).toUtf8(), false};
        plan.stamps << GenerationRecord::Stamp{relative, base, next};
        if (live)
            (on_live.isEmpty() ? plan.added : plan.changed) << relative;
    }

    // A candidate without a version list gets none, even when catalogues were raised.
    if (c.files.contains(VERSIONS)) {
        const QString on_live = live_file(VERSIONS);
        const VersionList own = read_version_list(read_all(c.files.value(VERSIONS)));
        const VersionList base = on_live.isEmpty() ? own : read_version_list(read_all(on_live));
        VersionList next;
        QSet<QString> listed;
        for (const VersionRow& row : own.rows) {
            // The row takes the timestamp settled for its catalogue, whatever the source's list
            // says. A row naming no catalogue of the candidate keeps its own.
            next.rows << VersionRow{row.name, stamps.value(row.name, row.timestamp)};
            listed << row.name;
        }
        for (const QString& name : std::as_const(raised)) {
            if (!listed.contains(name))
                next.rows << VersionRow{name, stamps.value(name)};
        }
        // Only the rows decide; a source list that differs from the live one in its own timestamp
        // alone leaves the live file in place.
        if (next.rows == base.rows) {
            plan.files << (on_live.isEmpty() ? Output{VERSIONS, c.files.value(VERSIONS), {}, false} : Output{VERSIONS, on_live, {}, true});
            if (live && on_live.isEmpty())
                plan.added << VERSIONS;
        } else {
            next.timestamp = std::max(base.timestamp + 1, own.timestamp);
            plan.files << Output{VERSIONS, {}, version_list_text(next), false};
            plan.stamps << GenerationRecord::Stamp{VERSIONS, base.timestamp, next.timestamp};
            if (live)
                (on_live.isEmpty() ? plan.added : plan.changed) << VERSIONS;
        }
    }

    for (auto it = c.files.constBegin(); it != c.files.constEnd(); ++it) {
        if (c.catalogues.contains(it.key()) || it.key() == VERSIONS)
            continue;
        const QString on_live = live_file(it.key());
        // Files already found equal by publish() are not compared a second time.
        if (!on_live.isEmpty() && (c.same_as_live.contains(it.key()) || disk::same_bytes(it.value(), on_live))) {
            plan.files << Output{it.key(), on_live, {}, true};
            continue;
        }
        plan.files << Output{it.key(), it.value(), {}, false};
        if (live)
            (on_live.isEmpty() ? plan.added : plan.changed) << it.key();
    }
    // Nothing is deleted for these paths: the new generation simply does not hold them, and the
    // list is for the record.
    if (live) {
        const ContentTree live_tree = read_tree({root.dir(live)});
        for (auto it = live_tree.files.constBegin(); it != live_tree.files.constEnd(); ++it) {
            if (!c.files.contains(it.key()))
                plan.removed << it.key();
        }
    }
    return plan;
}

// Writes the plan as generation n and makes it live; on any failure nothing of it is left and
// the live generation stays.
bool write_generation(const ContentRoot& root, int n, const Plan& plan, const GenerationRecord& record, QString* error)
{
    const QString staging = root.staging_dir(n);
    const QString record_path = root.record_path(n);
    // Covers each place the steps below may have reached. The callers' n comes from next_number(),
    // above the numbers already in the generations directory.
    const auto undo = [&] {
        QDir(staging).removeRecursively();
        QDir(root.dir(n)).removeRecursively();
        QFile::remove(record_path);
        QFile::remove(record_path + QStringLiteral(".new"));
    };
    // Files left in staging under this number would otherwise become part of the generation when
    // the directory is renamed.
    QDir(staging).removeRecursively();
    if (!disk::make_dirs(staging, error)) {
        undo();
        return false;
    }
    QSet<QString> dirs{staging};
    for (const Output& f : plan.files) {
        const QString target = staging + u'/' + f.relative;
        const QString folder = QFileInfo(target).absolutePath();
        bool ok = dirs.contains(folder) || disk::make_dirs(folder, error);
        // Records the folder and its parents up to staging, for the sync below. For a/b/x.png it
        // adds a/b, then a, and stops at staging. Meeting a recorded folder ends the walk, because
        // its parents were recorded with it.
        for (QString d = folder; ok && d.startsWith(staging) && !dirs.contains(d); d = QFileInfo(d).absolutePath())
            dirs << d;
        if (ok)
            ok = f.link ? disk::link_or_copy(f.from, target, error)
                 : f.from.isEmpty() ? disk::write_new(target, f.bytes, error)
                                    : disk::copy_new(f.from, target, error);
        if (!ok) {
            undo();
            return false;
        }
    }
    // Synced before the renames, so the directories are dealt with before anything points to the
    // generation.
    for (const QString& d : std::as_const(dirs)) {
        if (!disk::sync_dir(d, error)) {
            undo();
            return false;
        }
    }
    QFile::remove(record_path + QStringLiteral(".new"));
    // The chain stops at the first failure, so its order matters. The record is written under a
    // temporary name and renamed, so its real name never shows a half-written one; then the
    // directory takes its final name; the live link moves last, when all it leads to is in place.
    if (!disk::write_new(record_path + QStringLiteral(".new"), record.text(), error) ||
        ::rename(QFile::encodeName(record_path + QStringLiteral(".new")).constData(), QFile::encodeName(record_path).constData()) != 0 ||
        ::rename(QFile::encodeName(staging).constData(), QFile::encodeName(root.dir(n)).constData()) != 0 ||
        !disk::sync_dir(root.generations_dir(), error) ||
        !disk::switch_link(root.live_link(), QStringLiteral("generations/%1").arg(n), error)) {
        // rename() leaves no text in *error, so its failures get their message here.
        if (error->isEmpty())
            *error = QStringLiteral("cannot move generation %1 into place").arg(n);
        undo();
        return false;
    }
    return true;
}

// Files with a new timestamp are printed first, outside the limit, and skipped in the lists so
// that they do not appear twice.
void print_changes(QTextStream& out, const GenerationRecord& r)
{
    for (const GenerationRecord::Stamp& s : r.stamps)
        out << "  " << s.relative << ": timestamp " << s.from << " -> " << s.to << "\n";
    QSet<QString> stamped;
    for (const GenerationRecord::Stamp& s : r.stamps)
        stamped << s.relative;
    constexpr int SHOWN = 20;
    int shown = 0;
    for (const auto& [list, what] : {std::pair{&r.added, "added"}, std::pair{&r.changed, "changed"}, std::pair{&r.removed, "removed"}}) {
        for (const QString& f : *list) {
            if (stamped.contains(f))
                continue;
            // The count runs on past the limit and across all three lists: 23 files give 20 lines
            // and "and 3 more files".
            if (shown++ < SHOWN)
                out << "  " << f << ": " << what << "\n";
        }
    }
    if (shown > SHOWN)
        out << "  and " << (shown - SHOWN) << " more files\n";
}

// Takes the part of each entry's name before the first dot: "4" and "4.new" both count as 4, and a
// name that is no number counts as 0. The highest plus one is returned, so an empty directory
// gives 1 and 0 stays free to mean "none".
int next_number(const ContentRoot& root)
{
    int n = 0;
    for (const QString& name : QDir(root.generations_dir()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot))
        n = std::max(n, name.section(u'.', 0, 0).toInt());
    return n + 1;
}

// The record of the next generation, made now from the plan, to follow `live`.
GenerationRecord new_record(const ContentRoot& root, int live, const Plan& plan, const QString& kind)
{
    // The caller still has to set content_of, by, base_url and sources, which publish() and
    // rollback() take from different places.
    GenerationRecord record;
    record.generation = next_number(root);
    record.published = QDateTime::currentDateTimeUtc().toString(Qt::ISODate);
    record.kind = kind;
    record.previous = live;
    record.stamps = plan.stamps;
    record.added = plan.added;
    record.changed = plan.changed;
    record.removed = plan.removed;
    return record;
}

// Takes the root for this process: the lock, and what an earlier run left.
bool open_root(const ContentRoot& root, QTextStream& err, const char* command)
{
    QString error;
    if (const QString problem = root.problem(); !problem.isEmpty()) {
        err << "pib-content " << command << ": refused: " << problem << "\n";
        return false;
    }
    if (!disk::make_dirs(root.generations_dir(), &error) || !disk::try_lock(root.path() + QStringLiteral("/.lock"), &error)) {
        err << "pib-content " << command << ": refused: " << error << "; nothing changed\n";
        return false;
    }
    // Swept only with the lock held, or the work of a run still in progress could be taken for
    // leftovers.
    root.sweep();
    return true;
}

// The slash keeps siblings apart: "/srv/content2" is not inside "/srv/content". A path already
// ending in one, such as "/", does not get a second.
bool inside(const QString& a, const QString& b)
{
    return a == b || a.startsWith(b.endsWith(u'/') ? b : b + u'/');
}

// Qt gives an empty canonical path for something that does not exist, such as a root not yet made.
// The cleaned absolute path then stands in, with symbolic links unresolved.
QString canonical(const QString& path)
{
    const QString c = QFileInfo(path).canonicalFilePath();
    return c.isEmpty() ? QDir::cleanPath(QDir(path).absolutePath()) : c;
}

} // namespace

int publish(const PublishOptions& options, QTextStream& out, QTextStream& err)
{
    const ContentRoot root(options.root);
    for (const QString& source : options.sources) {
        // Refused both ways round: a root inside a source could have its generations read as
        // content, and a source inside the root could lie where generations are removed. The test
        // precedes open_root(), which creates directories.
        if (inside(canonical(root.path()), canonical(source)) || inside(canonical(source), canonical(root.path()))) {
            err << "pib-content publish: refused: the root " << options.root << " and the source " << source
                << " overlap; keep them apart\n";
            return 1;
        }
    }
    if (!open_root(root, err, "publish"))
        return 1;
    const int live = root.live();

    const ContentTree tree = read_tree(options.sources);
    // Songs that the live generation has, byte for byte, have been checked already.
    QSet<QString> same_as_live;
    if (live) {
        for (auto it = tree.files.constBegin(); it != tree.files.constEnd(); ++it) {
            const QString on_live = root.dir(live) + u'/' + it.key();
            if (QFileInfo(on_live).isFile() && disk::same_bytes(it->path, on_live))
                same_as_live << it.key();
        }
    }
    ValidateOptions checks{options.base_url, options.source_url, {}};
    for (const QString& relative : std::as_const(same_as_live)) {
        // Anything but a playlist depends on its own bytes alone, so being equal to the live copy
        // is enough.
        if (!relative.endsWith(u".m3u8")) {
            checks.checked << relative;
            continue;
        }
        QString problem;
        const QString folder = relative.section(u'/', 0, -2);
        bool whole = true;
        // An unchanged playlist can still name a changed segment, so each one must match the live
        // copy too. For "songs/a/list.m3u8" the folder is "songs/a", and "seg000.ts" is looked up
        // as "songs/a/seg000.ts". A playlist with a problem goes through the full check.
        for (const QString& segment : playlist_segments(read_all(tree.files.value(relative).path), &problem))
            whole = whole && same_as_live.contains(folder.isEmpty() ? segment : folder + u'/' + segment);
        if (whole && problem.isEmpty())
            checks.checked << relative;
    }
    const Validation validation = validate(tree, checks);
    if (!validation.ok()) {
        for (const Fault& f : validation.faults)
            err << f.text() << "\n";
        if (!validation.error.isEmpty())
            err << "pib-content publish: " << validation.error << "\n";
        err << "pib-content publish: refused: " << validation.faults.size()
            << (validation.faults.size() == 1 ? " fault in " : " faults in ")
            << options.sources.join(QStringLiteral(", ")) << "; nothing changed\n";
        return 1;
    }

    Candidate c;
    c.same_as_live = same_as_live;
    for (auto it = tree.files.constBegin(); it != tree.files.constEnd(); ++it) {
        c.files.insert(it.key(), it->path);
        if (is_catalogue(it.key())) {
            const QString text = QString::fromUtf8(read_all(it->path));
            // The text is rewritten before settle() sees it, so a new base_url alone makes the
            // catalogues that name the old address count as changed.
            c.catalogues.insert(it.key(), validation.source_base.isEmpty() ? text : rewritten(text, validation.source_base, options.base_url));
        }
    }
    const Plan plan = settle(c, root, live);
    // The test of live is needed: a first publication fills no change lists and may raise no
    // timestamp, yet must still be written.
    if (live && !plan.any_change()) {
        out << "nothing has changed since generation " << live << ", which stays live in " << root.path() << "\n";
        return 0;
    }

    GenerationRecord record = new_record(root, live, plan, QStringLiteral("publish"));
    // A publication is its own content; a rollback carries over the number of the generation it
    // repeats.
    record.content_of = record.generation;
    record.by = publisher(options.by);
    record.base_url = options.base_url;
    for (const QString& source : options.sources)
        record.sources << canonical(source);
    QString error;
    if (!write_generation(root, record.generation, plan, record, &error)) {
        err << "pib-content publish: " << error << "\n"
            << "pib-content publish: refused: "
            << (live ? QStringLiteral("generation %1 stays live").arg(live) : QStringLiteral("no generation is live"))
            << "; nothing changed\n";
        return 1;
    }
    root.prune(options.keep);
    out << "generation " << record.generation << " is live in " << root.path() << ", for " << options.base_url << "\n";
    // A first generation has empty change lists, so the total stands in for them.
    if (!live)
        out << "  " << plan.files.size() << " files\n";
    print_changes(out, record);
    return 0;
}

// A user id without an account entry makes getpwuid() return null, and the number itself is then
// recorded, as in "uid 1000".
QString publisher(const QString& by)
{
    if (!by.isEmpty())
        return by;
    if (const passwd* user = ::getpwuid(::getuid()))
        return QString::fromLocal8Bit(user->pw_name);
    return QStringLiteral("uid %1").arg(::getuid());
}

// Tabs and line breaks are in the control category, so one test covers them. The size counts
// UTF-16 units, so a character outside the basic plane uses two of the 64.
bool is_publisher_name(const QString& by)
{
    if (by.isEmpty() || by.size() > 64)
        return false;
    return std::none_of(by.begin(), by.end(), [](QChar c) { return c.category() == QChar::Other_Control; });
}

// Goes back from the live content, not from the live number, so repeated rollbacks move further
// back instead of swapping two generations. With 1, 2 and 3 published, the first rollback makes 4
// with the content of 2; the next reads the record of 2, finds 1 before it, and makes 5 with the
// content of 1. A third is refused, as 1 has no predecessor.
int rollback(const QString& root_path, int keep, const QString& by, QTextStream& out, QTextStream& err)
{
    const ContentRoot root(root_path);
    // Tested before open_root(), which would otherwise create directories in a path that is not a
    // content root.
    if (!QFileInfo(root.live_link()).isDir()) {
        err << "pib-content rollback: refused: " << root_path << " has no live generation\n";
        return 1;
    }
    if (!open_root(root, err, "rollback"))
        return 1;
    const int live = root.live();
    GenerationRecord now, content, target;
    if (!live || !root.read_record(live, &now) || !root.read_record(now.content_of, &content)) {
        err << "pib-content rollback: refused: the record of the live generation " << live
            << " (or of the one whose content it has) is missing; nothing changed\n";
        return 1;
    }
    if (content.previous == 0) {
        err << "pib-content rollback: refused: generation " << content.generation
            << " was the first published: there is nothing to go back to; nothing changed\n";
        return 1;
    }
    // The record alone is not enough here: the generation's files are needed as well.
    if (!root.kept().contains(content.previous) || !root.read_record(content.previous, &target)) {
        err << "pib-content rollback: refused: generation " << content.previous
            << ", live before, is no longer kept; nothing changed\n";
        return 1;
    }
    const ContentTree tree = read_tree({root.dir(target.generation)});
    Candidate c;
    for (auto it = tree.files.constBegin(); it != tree.files.constEnd(); ++it) {
        c.files.insert(it.key(), it->path);
        if (is_catalogue(it.key()))
            c.catalogues.insert(it.key(), QString::fromUtf8(read_all(it->path)));
    }
    // Older content still gets newer timestamps: a catalogue at 12 live and 9 in the target is
    // published as 13. There is no test for an empty plan, so a rollback makes a new generation
    // even when the files are the same.
    const Plan plan = settle(c, root, live);
    GenerationRecord record = new_record(root, live, plan, QStringLiteral("rollback"));
    // Copied from the target, which may be a rollback itself, so the number leads straight to the
    // generation that first published this content.
    record.content_of = target.content_of;
    record.by = publisher(by);
    record.base_url = target.base_url;
    record.sources = target.sources;
    QString error;
    if (!write_generation(root, record.generation, plan, record, &error)) {
        err << "pib-content rollback: " << error << "\n"
            << "pib-content rollback: refused: generation " << live << " stays live; nothing changed\n";
        return 1;
    }
    root.prune(keep);
    out << "generation " << record.generation << " is live in " << root.path() << ": the content of generation "
        << target.generation << " again, for " << record.base_url << "\n";
    print_changes(out, record);
    return 0;
}

// Takes no lock and leaves the root as it is. A live generation whose record cannot be read is
// reported like a missing one.
int status(const QString& root_path, QTextStream& out, QTextStream& err)
{
    const ContentRoot root(root_path);
    const int live = root.live();
    GenerationRecord r;
    if (!live || !root.read_record(live, &r)) {
        err << "pib-content status: " << root_path << " has no live generation\n";
        return 1;
    }
    out << "live: generation " << live << ", published " << r.published << " for " << r.base_url << "\n";
    if (!r.by.isEmpty())
        out << "  by " << r.by << "\n";
    if (r.kind == u"rollback")
        out << "  a rollback: the content of generation " << r.content_of << " again\n";
    else
        out << "  from " << r.sources.join(QStringLiteral(", ")) << "\n";
    if (r.previous)
        out << "changed since generation " << r.previous << ":\n";
    else
        out << "the first generation:\n";
    print_changes(out, r);
    if (r.stamps.isEmpty() && r.added.isEmpty() && r.changed.isEmpty() && r.removed.isEmpty())
        out << "  nothing\n";
    QStringList kept;
    const QList<int> all = root.kept();
    // Walks the list from its end, so the last number kept() returns is printed first.
    for (qsizetype i = all.size() - 1; i >= 0; --i)
        kept << (all[i] == live ? QStringLiteral("%1 (live)").arg(all[i]) : QString::number(all[i]));
    out << "kept: " << kept.join(QStringLiteral(", ")) << "\n";
    return 0;
}
