#pragma once

#include <QByteArray>
#include <QObject>
#include <QStringList>
#include <QTcpServer>
#include <QUrl>

class QTcpSocket;

// A loopback hop in front of a real server that can cut the network: each request is passed
// through until `cut_after` bytes of its reply have gone to the client, then the connection is
// reset (or, with `stall`, held open in silence). A request takes the settings there are when
// it arrives. While `down`, every connection and request is reset at once, as when the network
// has gone.
class CutProxy : public QObject {
    Q_OBJECT
public:
    explicit CutProxy(quint16 target_port);

    QUrl url(const QString& path = QStringLiteral("/")) const;

    qint64 cut_after = -1; // < 0: never
    bool stall = false;
    bool down = false;
    // The head of each request that went through ("GET /a.mp4 HTTP/1.1\r\nRange: ..."), and how
    // many connections were cut or held.
    QStringList requests;
    int cuts = 0;

    // The header value of the request's `name` (lower case), or empty.
    static QByteArray header(const QString& request, const QByteArray& name);

private:
    void pass(QTcpSocket* client);

    QTcpServer server_;
    quint16 target_;
};
