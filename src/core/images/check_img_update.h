#pragma once

#include "core/background.h"
#include "core/images/picture_decode.h"
#include "platform/file_area.h"
#include "platform/handle.h"

#include <QImage>
#include <QObject>
#include <QUrl>

class CheckConnection;
class Http;
struct HttpResult;

// Always delivers a picture for an address: the cached copy (storage, then bundle), else a
// download stored in the cache, else the fallback picture of the bundle. Exactly one img_ready
// per loadLatestIMG.
class CheckIMGUpdate : public QObject {
    Q_OBJECT
public:
    static inline const QString IMG_READY = QStringLiteral("img_ready");
    static inline const QString DEFAULT_FALLBACK = QStringLiteral("img/img_default.jpg");
    static inline const QString VIDEO_FALLBACK = QStringLiteral("img/vid_default.jpg");
    static constexpr qint64 DEFAULT_MAX_BYTES = MAX_PICTURE_BYTES;

    struct Services {
        const Files& files;
        CheckConnection& connection;
        Http& http;
        qint64 max_bytes = DEFAULT_MAX_BYTES;
    };
    explicit CheckIMGUpdate(Services services, QObject* parent = nullptr);

    // A picture found locally, and every fallback, is reported before this returns; a
    // download reports once it has been checked, stored and read back, all on a worker (the
    // write is synced to the disk), from the event loop. Starting a load stops the previous one.
    void loadLatestIMG(const QString& address, const QString& fallback = DEFAULT_FALLBACK);
    // No img_ready follows.
    void cleanUp();

    // The decoded picture of the last load, and the local file it came from (for views).
    // After a fallback that does not decode: an empty picture and an empty URL.
    QImage response;
    QUrl response_url;

signals:
    void img_ready();

private:
    void on_downloaded(const HttpResult& result);
    // Decodes a file of the cache into response and reports; false when it does not decode.
    bool deliver(const FileArea& area, const QString& relative);
    void load_fallback();

    Services services_;
    QString cache_path_;
    QString address_;
    QString fallback_;
    Handle download_;
    int generation_ = 0; // a download stored after a newer load or cleanUp is not reported
    Background worker_;  // last: destroyed first, waiting for a store in progress
};

// The promo carousel's picture store: check, download and load as separate steps, each
// download or load ending in complete() or close().
class FileControl : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 DEFAULT_MAX_BYTES = CheckIMGUpdate::DEFAULT_MAX_BYTES;

    struct Services {
        const Files& files;
        Http& http;
        qint64 max_bytes = DEFAULT_MAX_BYTES;
    };
    explicit FileControl(Services services, QObject* parent = nullptr);

    bool fileExist(const QString& address) const;
    // Downloads and stores under the cache path; complete(), or close() on any failure.
    // Endings: "jpg" and "png" stored as downloaded (only when they decode), "xml" parsed and
    // stored re-serialised. Any other ending, an unsafe cache path or a non-http address
    // downloads nothing and reports close() before fileSave returns.
    void fileSave(const QString& address);
    // Decodes the cached file; complete() with response (and response_size) set, or close()
    // with response empty. Reports before it returns. Without `decode` only the header is read:
    // response stays empty, response_size and response_url are set (for a view that decodes
    // the file itself).
    void getImg(const QString& address, bool decode = true);
    // Stops listening to a download in progress (or being checked and stored, which happens on
    // a worker, the write synced to the disk): neither complete() nor close() follows.
    void cleanUp();

    QImage response;
    QSize response_size;
    QUrl response_url;

signals:
    void complete();
    void close();

private:
    void on_downloaded(const HttpResult& result);

    Services services_;
    QString cache_path_;
    QString file_type_;
    Handle download_;
    int generation_ = 0; // a store that finishes after a newer fileSave or cleanUp is dropped
    Background worker_;  // last: destroyed first, waiting for a store in progress
};
