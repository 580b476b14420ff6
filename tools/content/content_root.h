#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// A published content root:
//
//   ROOT/live              symbolic link to generations/N, the generation served
//   ROOT/generations/N/    one published tree, never changed once written
//   ROOT/generations/N.txt what generation N is: when, for which address, what changed
//   ROOT/.lock             held by the one publish or rollback at work
//
// A generation is built under generations/.staging-N and renamed into place before the live
// link is switched to it, so a reader of live/ always finds one whole generation.

// What a generation is, as written beside it.
struct GenerationRecord {
    struct Stamp {
        QString relative;
        int from = -1; // -1: the catalogue is new in this generation
        int to = 0;
    };
    int generation = 0;
    QString published; // ISO 8601, UTC
    QString kind;      // "publish" or "rollback"
    QString by;        // who made it ("" in records from before this was kept)
    int content_of = 0; // the generation whose content this is (itself for a publish)
    int previous = 0;   // the generation live before it; 0 for the first
    QString base_url;
    QStringList sources;
    QList<Stamp> stamps;
    QStringList added, changed, removed;

    QByteArray text() const;
    static GenerationRecord parse(const QByteArray& text);
};

class ContentRoot {
public:
    explicit ContentRoot(const QString& path);

    QString path() const { return path_; }
    QString live_link() const { return path_ + QStringLiteral("/live"); }
    QString generations_dir() const { return path_ + QStringLiteral("/generations"); }
    QString dir(int generation) const;
    QString record_path(int generation) const;
    QString staging_dir(int generation) const;

    // The live generation; 0 when none is.
    int live() const;
    // The generations kept (whole ones, with a record), in ascending order.
    QList<int> kept() const;
    bool read_record(int generation, GenerationRecord* record) const;

    // Empty when the folder can be a content root: missing, empty, or one already.
    QString problem() const;
    // Removes what a publish that was stopped left behind (its staging folder, a new live
    // link never renamed, a record without its generation).
    void sweep() const;
    // Removes generations past the newest `keep`, never the live one.
    void prune(int keep) const;

private:
    QString path_;
};
