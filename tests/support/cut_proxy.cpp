/*
 * Relays loopback connections to the target port through a second socket, so that the reply can be
 * counted and broken off on its way back. A request head seen on the client's side starts the
 * count afresh and fixes the settings for that reply. The two directions share one Exchange, which
 * the socket handlers keep alive between them.
 */
#include "support/cut_proxy.h"

#include <QPointer>
#include <QTcpSocket>

#include <sys/socket.h>

namespace {
// SO_LINGER 0: the client reads a reset, not an orderly end.
void reset(QTcpSocket* socket)
{
    const linger hard{1, 0};
    ::setsockopt(int(socket->socketDescriptor()), SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
    socket->abort();
}
} // namespace

CutProxy::CutProxy(quint16 target_port) : target_(target_port)
{
    server_.listen(QHostAddress::LocalHost);
    connect(&server_, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket* client = server_.nextPendingConnection())
            pass(client);
    });
}

QUrl CutProxy::url(const QString& path) const
{
    return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(server_.serverPort()).arg(path));
}

QByteArray CutProxy::header(const QString& request, const QByteArray& name)
{
    for (const QString& line : request.split(QStringLiteral("\r\n"))) {
        const qsizetype colon = line.indexOf(u':');
        if (colon > 0 && line.left(colon).trimmed().toLower().toLatin1() == name)
            return line.mid(colon + 1).trimmed().toLatin1();
    }
    return {};
}

void CutProxy::pass(QTcpSocket* client)
{
    connect(client, &QTcpSocket::disconnected, client, &QObject::deleteLater);
    if (down) {
        reset(client);
        client->deleteLater();
        return;
    }
    // A child of the client, so it goes when the client is deleted.
    auto* upstream = new QTcpSocket(client);
    // Per request (a kept-alive connection carries several): its settings and what went back.
    struct Exchange {
        qint64 cut = -1;
        bool hold = false;
        qint64 sent = 0;
        bool held = false;
        QByteArray head;
    };
    auto x = std::make_shared<Exchange>();
    QPointer<QTcpSocket> c = client;

    connect(client, &QTcpSocket::readyRead, upstream, [this, client, upstream, x] {
        const QByteArray bytes = client->readAll();
        x->head += bytes;
        // A read may hold part of a head or several heads; an unfinished one stays in x->head
        // until its blank line comes.
        for (qsizetype end = x->head.indexOf("\r\n\r\n"); end >= 0; end = x->head.indexOf("\r\n\r\n")) {
            requests << QString::fromLatin1(x->head.left(end));
            x->head.remove(0, end + 4);
            if (down) {
                upstream->abort();
                reset(client);
                return;
            }
            x->cut = cut_after;
            x->hold = stall;
            x->sent = 0;
            x->held = false;
        }
        // Request body bytes land here too, so the buffer is dropped past 64 KiB.
        if (x->head.size() > 65536)
            x->head.clear();
        upstream->write(bytes);
    });
    connect(upstream, &QTcpSocket::readyRead, client, [this, c, upstream, x] {
        if (x->held || !c)
            return;
        QByteArray bytes = upstream->readAll();
        // The count includes the reply's status line and headers. With cut 1000, 900 sent and 300
        // just read, 100 more bytes go out.
        if (x->cut >= 0 && x->sent + bytes.size() >= x->cut) {
            bytes.truncate(int(x->cut - x->sent));
            c->write(bytes);
            x->sent = x->cut;
            ++cuts;
            // Set before upstream->abort(), whose disconnected signal would otherwise have the
            // handler below close the client in an orderly way.
            x->held = true;
            if (x->hold)
                return; // open and silent from here
            // abort() discards what Qt still buffers, so the prefix is pushed to the socket first.
            c->flush();
            upstream->abort();
            reset(c);
            return;
        }
        x->sent += bytes.size();
        c->write(bytes);
    });
    connect(upstream, &QTcpSocket::disconnected, client, [c, x] {
        if (c && !x->held)
            c->disconnectFromHost();
    });
    connect(client, &QTcpSocket::disconnected, upstream, [upstream] { upstream->abort(); });
    upstream->connectToHost(QHostAddress::LocalHost, target_);
}
