#pragma once

#include "core/offline/song_transfer.h"
#include "platform/handle.h"
#include "platform/worker.h"

#include <QByteArray>
#include <QFile>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

class Clock;
class FileArea;

// Songs kept on the device for offline play: each the MP4 form of a streamed song, downloaded
// into songs/ of the storage under a name made from a hash of its address, one at a time.
//
// A download writes "<name>.part" and resumes from that file's length (Range, with If-Range on
// the server's ETag), after a cut connection or a restart; the reply must continue exactly there
// and agree with the length the server announced first. Only a file of exactly that length is
// synced and renamed into place, and only such a file is ever handed out to play. Every
// transfer ends when no byte comes for the stall timeout; a cut one is tried again a few times
// on the clock, then waits for the next keep(). All kept and reserved bytes stay within the
// budget: a song that would pass it is not taken (room_needed, too_big), and the caller may
// remove the oldest and keep again.
//
// The index (songs/kept.json) is outside input when read back: bounded in bytes and songs, and
// it never names a file; names come only from the hash.
class KeptSongs : public QObject {
    Q_OBJECT
public:
    enum class State { None, Waiting, Downloading, Paused, Kept };
    Q_ENUM(State)

    static inline const QString FOLDER = QStringLiteral("songs");
    static inline const QString INDEX = QStringLiteral("songs/kept.json");
    static constexpr qint64 MEGABYTE = 1000 * 1000;
    static constexpr qint64 DEFAULT_BUDGET = 500 * MEGABYTE;
    static constexpr qint64 MAX_INDEX_BYTES = 1024 * 1024;
    static constexpr int MAX_SONGS = 1000;
    static constexpr int MAX_ADDRESS = 2048;
    static constexpr int MAX_ETAG = 256;
    // The waits before a cut download is tried again; after the last, it waits for keep().
    static constexpr int RETRY_MS[] = {2000, 8000, 30000};

    struct Services {
        const FileArea& storage;
        SongTransfer& transfer;
        Clock& clock;
        qint64 budget_bytes = DEFAULT_BUDGET;
        // No byte for this long ends a transfer.
        int stall_ms = 20000;
    };

    explicit KeptSongs(Services services, QObject* parent = nullptr);
    ~KeptSongs() override;

    // Reads the index once (later calls do nothing): whole songs whose file is not exactly
    // their length become unfinished ones, or go; what the index does not name goes.
    void open();
    // At start, with every song the video catalogues list: the others' copies go.
    void drop_unlisted(const QSet<QString>& listed);

    State state(const QString& address) const;
    // 0 to 1: the share of the song on the device.
    double progress(const QString& address) const;
    qint64 budget() const { return services_.budget_bytes; }
    // Bytes kept and reserved (an unfinished song's whole length).
    qint64 used_bytes() const;
    QStringList addresses() const;

    // The kept song's file to play for a link (its address or the stream it was kept for):
    // whole and of its length, else empty.
    QString playable_file(const QString& link) const;

    // Downloads the song at address (an http:// MP4), or goes on with it; `twin` is the other
    // link the same song is played by (an HLS playlist).
    void keep(const QString& address, const QString& twin = {});
    // Removes the kept or unfinished copy and stops its download.
    void remove(const QString& address);
    // The song that has been on the device longest, but for `except`; empty when none.
    QString oldest(const QString& except = {}) const;

    // The file names of an address, relative to the storage.
    static QString file_for(const QString& address);
    static QString part_for(const QString& address);

signals:
    void changed(const QString& address);
    // Keeping address would pass the budget: the oldest others would have to go first.
    void room_needed(const QString& address);
    // The song alone is larger than the budget.
    void too_big(const QString& address);

private:
    struct Song {
        QString address;
        QString twin;
        qint64 total = 0; // announced length; 0 until known
        QByteArray etag;
        qint64 seq = 0;   // order of keeping: the smallest is the oldest
        bool whole = false;
    };

    void load();
    void save() const;
    qint64 part_size(const QString& address) const;
    qint64 reserved(const Song& song) const;
    void start_next();
    void begin(const QString& address);
    bool on_head(const SongTransfer::Head& head);
    bool on_data(const QByteArray& bytes);
    void on_done(const QString& error);
    void check_stall();
    void fail(const QString& why, bool try_again);
    void finish();
    void finished(const QString& address, bool ok);
    void stop_active();
    void erase(const QString& address);
    void emit_progress();

    Services services_;
    bool opened_ = false;
    QHash<QString, Song> songs_;
    qint64 next_seq_ = 1;
    QStringList queue_;
    // The download under way.
    QString active_;
    Handle transfer_;
    Handle stall_;
    Handle retry_;
    QFile part_;
    qint64 from_ = 0;
    qint64 written_ = 0;
    qint64 last_byte_ms_ = 0;
    int attempts_ = 0;
    int shown_percent_ = -1;
    bool restarted_ = false;
    // The sync and rename of a whole download, off the UI thread.
    WorkerTask<bool> finishing_;
    QString finishing_address_;
    bool remove_when_finished_ = false;
};
