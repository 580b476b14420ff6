#pragma once

#include "core/background.h"
#include "core/catalogue/catalogue.h"
#include "platform/file_area.h"
#include "platform/handle.h"

#include <QDomDocument>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <functional>

class CheckConnection;
class Http;
struct HttpResult;

// Reads catalogues: the quick read gives the best local copy (storage, then bundle) at once;
// the latest-copy load also asks the content server and stores a strictly newer copy. The
// latest-copy load reads the local copy, parses a server reply and stores it (the write synced
// to the disk) on a worker thread; xml_ready comes from the event loop.
class CheckXMLUpdate : public QObject {
    Q_OBJECT
public:
    static inline const QString XML_READY = QStringLiteral("xml_ready");
    static constexpr qint64 DEFAULT_MAX_BYTES = Catalogue::MAX_BYTES;

    struct Services {
        const Files& files;
        CheckConnection& connection;
        Http& http;
        QUrl kelpo_link;
        qint64 max_bytes = DEFAULT_MAX_BYTES;
    };
    explicit CheckXMLUpdate(Services services, QObject* parent = nullptr);

    // The best local copy; an empty document when there is none or it does not parse.
    QDomDocument quickLoadXML(const QString& address);
    // Reports xml_ready exactly once, from the event loop (offline too). deadline_ms 0: the
    // request's own.
    void loadLatestXML(const QString& address, int deadline_ms = 0);
    // The timestamps of the best local copies of these catalogues (relative paths), read on the
    // worker; 0 for one with no local copy. `done` runs from the event loop, unless cleanUp() or
    // another load comes first.
    void local_timestamps(const QStringList& relatives, std::function<void(const QList<int>&)> done);
    // The last latest-copy load gave up on the server by time (idle timeout or deadline).
    bool timed_out() const { return timed_out_; }
    void cleanUp();

    QDomDocument latest_xml;

    // The address with the first occurrence of kelpo_link removed.
    QString relative_path(const QString& address) const;

    // What a server reply is worth, judged without touching storage (safe on any thread).
    struct Judged {
        QDomDocument server_copy;
        QByteArray stored; // its stored form; empty: the reply is not taken
        QStringList notes; // trace lines for the owner's thread
    };
    // The local copy is known by its timestamp and root (the kind an unknown name must keep).
    static Judged judge_reply(const QString& relative, int local_timestamp, const QString& local_root,
                              const QByteArray& body);

    // What a latest-copy load comes to (safe on any thread): the local copy, and a server reply
    // (`fetched`) judged against it and stored when it is taken.
    struct Outcome {
        QDomDocument result;
        QStringList notes; // trace lines for the owner's thread
    };
    static Outcome update(const Files& files, const QString& relative, bool fetched, const QByteArray& body);
    // The best local copy (storage, then bundle), safe on any thread.
    static QDomDocument local_copy(const Files& files, const QString& relative, QStringList* notes);

    // The decision on a server reply for the catalogue at relative, whose local copy is local:
    // a document of the right kind (a language catalogue with every key the app reads) with a
    // strictly greater timestamp is stored in storage and returned; anything else returns local
    // and writes nothing. All on the calling thread.
    static QDomDocument take_reply(const FileArea& storage, const QString& relative, const QDomDocument& local,
                                   const QByteArray& body);

signals:
    void xml_ready();

private:
    void on_fetched(const HttpResult& result);
    void settle(bool fetched, const QByteArray& body);
    static QDomDocument store(const FileArea& storage, const QString& relative, const QDomDocument& local,
                              const Judged& judged);
    void finish(const QDomDocument& result);

    Services services_;
    QString relative_;
    QString address_;
    Handle fetch_;
    bool timed_out_ = false;
    int generation_ = 0;
    Background worker_; // last: destroyed first, waiting for a reply being judged
};
