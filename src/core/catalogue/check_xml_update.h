#pragma once

#include "platform/file_area.h"
#include "platform/handle.h"

#include <QDomDocument>
#include <QObject>
#include <QString>
#include <QUrl>

class CheckConnection;
class Http;
struct HttpResult;

// Reads catalogues: the quick read gives the best local copy (storage, then bundle) at once;
// the latest-copy load also asks the content server and stores a strictly newer copy.
class CheckXMLUpdate : public QObject {
    Q_OBJECT
public:
    static inline const QString XML_READY = QStringLiteral("xml_ready");
    static constexpr qint64 DEFAULT_MAX_BYTES = 4 * 1024 * 1024;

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
    // Reports xml_ready exactly once; offline, before it returns. deadline_ms 0: the request's own.
    void loadLatestXML(const QString& address, int deadline_ms = 0);
    // The last latest-copy load gave up on the server by time (idle timeout or deadline).
    bool timed_out() const { return timed_out_; }
    void cleanUp();

    QDomDocument latest_xml;

    // The address with the first occurrence of kelpo_link removed.
    QString relative_path(const QString& address) const;

    // The decision on a server reply for the catalogue at relative, whose local copy is local:
    // a document of the right kind with a strictly greater timestamp is stored in storage and
    // returned; anything else returns local and writes nothing.
    static QDomDocument take_reply(const FileArea& storage, const QString& relative, const QDomDocument& local,
                                   const QByteArray& body);

signals:
    void xml_ready();

private:
    QDomDocument local_read(const QString& relative) const;
    void on_fetched(const HttpResult& result);
    void finish(const QDomDocument& result);

    Services services_;
    QString relative_;
    QString address_;
    QDomDocument local_copy_;
    Handle fetch_;
    bool timed_out_ = false;
};
