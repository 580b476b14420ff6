#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QSize>
#include <QString>
#include <QUrl>

// What a named file must be, by its name's ending.
enum class MediaKind { Picture, Song, Sound, Other };
MediaKind media_kind(const QString& relative);

// Where a screen shows a picture: scaled to fill a slot (a list's thumbnail), or unscaled from
// its top-left corner in a frame of that size (a promo banner).
struct PictureSlot {
    QSize size; // invalid: only decoded
    bool scaled = true;
};

// Empty when the app's picture decoder takes the bytes and the picture suits its slot: a
// scaled one at least the slot's size and of its shape, an unscaled one exactly its size.
QString picture_problem(const QByteArray& bytes, PictureSlot slot);

// The segments an HLS playlist names, relative to the playlist's folder ("seg000.ts"); at most
// MAX_PLAYLIST_ENTRIES. *problem is set for an entry that is an address or leaves the folder.
constexpr int MAX_PLAYLIST_ENTRIES = 10000;
QStringList playlist_segments(const QByteArray& playlist, QString* problem);

// Runs ffprobe over songs and sounds, a few at once, each within a time limit. Local files may
// read only local files; addresses only over http(s).
class Probes {
public:
    static constexpr int TIME_LIMIT_MS = 30000;
    static constexpr int AT_ONCE = 6;

    // An input: a file path or an address; a song needs a picture stream, a sound an audio one.
    void add(const QString& input, MediaKind kind, bool remote);
    // Each input's problem ("" when it plays). Empty with *error set when ffprobe cannot run.
    QHash<QString, QString> run(QString* error);

private:
    struct Job {
        QString input;
        MediaKind kind;
        bool remote;
    };
    QList<Job> jobs_;
};

// GETs over http(s), each within a time limit, a body never read past its cap.
class Fetcher {
public:
    static constexpr int TIME_LIMIT_MS = 20000;
    Fetcher();
    ~Fetcher();
    // The body; *problem set when the request failed or the body was over max_bytes.
    QByteArray get(const QUrl& url, qint64 max_bytes, QString* problem);

private:
    struct Impl;
    Impl* impl_;
};
