#pragma once

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QStringList>
#include <QTcpServer>
#include <QUrl>

// A loopback HTTP peer of the tests' own that misbehaves on request: per path, a reply sent at
// once, after a delay, dripped a few bytes at a time, cut after a prefix and left silent, or cut
// after a prefix by a connection reset. One request per connection; unknown paths get a 404.
class FaultPeer : public QObject {
    Q_OBJECT
public:
    struct Reply {
        QByteArray bytes;       // the whole response, status line included
        int delay_ms = 0;       // before the first byte
        int drip_bytes = 0;     // > 0: send this many bytes every drip_every_ms
        int drip_every_ms = 50;
        int stall_after = -1;   // >= 0: send only this many bytes, then stay silent
        int reset_after = -1;   // >= 0: send only this many bytes, then reset the connection (RST)
        bool whole_request = false; // wait for the request's body (Content-Length) before replying
    };

    FaultPeer();
    void on(const QString& path, Reply reply) { replies_[path] = std::move(reply); }
    QUrl url(const QString& path = QStringLiteral("/")) const;
    // Takes no more connections (those open go on): later ones are refused, as by a server gone down.
    void stop_listening() { server_.close(); }
    // Request lines seen so far ("GET /xml/versions.xml").
    QStringList requests;

    static QByteArray response(const QByteArray& status, const QByteArray& body,
                               const QByteArray& content_type = "application/xml");

signals:
    void requested(const QString& line);

private:
    void serve(class QTcpSocket* socket, const Reply& reply);
    static void reset_when_sent(class QTcpSocket* socket);

    QTcpServer server_;
    quint16 port_ = 0;
    QHash<QString, Reply> replies_;
};
