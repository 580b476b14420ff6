#pragma once

#include "core/names/spoken_names.h"
#include "platform/file_area.h"
#include "platform/handle.h"
#include "platform/worker.h"

#include <QList>
#include <QObject>
#include <QProcess>
#include <QString>
#include <memory>

class Clock;

// Recordings of the names that the shipped ones do not cover: the entries of catalogues that
// came from the server. Once a start has its catalogues, run() reads the best local copy of each
// (on a worker), removes recordings no catalogue names any more, and records each missing name
// with the speech program (espeak-ng's Welsh and English voices), one at a time, into
// names/<key>.wav in the storage. Without the program nothing is recorded and those names stay
// silent.
//
// Catalogue text is hostile: it reaches the program only on its standard input (no shell, and
// never in its arguments), control characters taken out, and a name longer than the limit is
// left silent. Every run is bounded: names looked at, each recording's time and bytes, the
// cache's bytes and the run's time.
class NameCache : public QObject {
    Q_OBJECT
public:
    struct Limits {
        int names = 400;                  // names looked at in one run, both languages
        int text_chars = 80;              // longer names are left silent
        int recording_ms = 5000;          // one recording, then it is stopped
        qint64 file_bytes = 1024 * 1024;  // a longer recording is not kept
        qint64 cache_bytes = 16 * 1024 * 1024;
        int run_ms = 120000;              // recordings of one run altogether
    };
    struct Services {
        Clock& clock;
        Files files;
        // The speech program; "" when the device has none.
        QString program;
        Limits limits = {};
    };
    // The catalogues whose names are spoken, in both languages.
    static const QStringList& catalogues();
    // The program's arguments for a name of the language; the text comes on its standard input.
    static QStringList arguments(const QString& language, const QString& out_file);
    // The text as it is given to the program: control characters out, one line.
    static QString spoken_text(const QString& text);

    explicit NameCache(Services services, QObject* parent = nullptr);
    ~NameCache() override;

    void run();
    bool running() const { return running_; }
    int made() const { return made_; }

signals:
    // A run has ended; made: the recordings it added.
    void finished(int made);

private:
    struct Plan {
        QList<SpokenNames::Name> missing; // to record, in order
        qint64 cache_bytes = 0;           // what the kept recordings take
        QStringList notes;                // trace lines
    };
    static Plan plan(const Files& files, Limits limits);
    void planned(const Plan& plan);
    void record_next();
    void recorded();
    void stop_recording();
    void finish();

    Services services_;
    WorkerTask<Plan> planning_;
    QList<SpokenNames::Name> queue_;
    qint64 cache_bytes_ = 0;
    std::unique_ptr<QProcess> process_;
    SpokenNames::Name current_;
    Handle recording_timeout_;
    Handle run_timeout_;
    bool running_ = false;
    int made_ = 0;
};
