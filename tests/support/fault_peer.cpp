/*
 * Answers a connection's single request with the reply registered for its path, and misbehaves as
 * that reply says. The readyRead handler gathers bytes until the request is complete, records its
 * line, then hands the socket to serve(), which runs from a timer.
 */
#include "support/fault_peer.h"

#include <QPointer>
#include <QTcpSocket>
#include <QTimer>

#include <sys/socket.h>

FaultPeer::FaultPeer()
{
    server_.listen(QHostAddress::LocalHost);
    // Kept because serverPort() gives 0 once the server is closed, while url() must still name the
    // port that now refuses.
    port_ = server_.serverPort();
    connect(&server_, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket* s = server_.nextPendingConnection()) {
            auto buffer = std::make_shared<QByteArray>();
            connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
            connect(s, &QTcpSocket::readyRead, this, [this, s, buffer] {
                *buffer += s->readAll();
                const qsizetype end = buffer->indexOf("\r\n\r\n");
                if (end < 0)
                    return;
                const QList<QByteArray> parts = buffer->left(buffer->indexOf("\r\n")).split(' ');
                const QString path = QString::fromLatin1(parts.value(1));
                const Reply reply = replies_.value(path, Reply{response("404 Not Found", "missing", "text/plain")});
                if (reply.whole_request) {
                    qint64 length = 0;
                    for (const QByteArray& header : buffer->left(end).split('\n'))
                        if (header.toLower().startsWith("content-length:"))
                            length = header.mid(15).trimmed().toLongLong();
                    // The blank line takes 4 bytes: with end at 100 and a length of 20, the reply
                    // waits for 124 bytes.
                    if (buffer->size() < end + 4 + length)
                        return;
                }
                const QString line = QString::fromLatin1(parts.value(0) + ' ' + parts.value(1));
                buffer->clear();
                // Bytes that come later must not be read as a second request.
                disconnect(s, &QTcpSocket::readyRead, this, nullptr);
                requests << line;
                emit requested(line);
                serve(s, reply);
            });
        }
    });
}

QUrl FaultPeer::url(const QString& path) const
{
    return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(port_).arg(path));
}

QByteArray FaultPeer::response(const QByteArray& status, const QByteArray& body, const QByteArray& content_type)
{
    return "HTTP/1.1 " + status + "\r\nContent-Type: " + content_type + "\r\nContent-Length: " +
           QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
}

// Closes with SO_LINGER 0, so the peer reads a reset rather than an orderly end, once what was
// written has gone out.
void FaultPeer::reset_when_sent(QTcpSocket* socket)
{
    QPointer<QTcpSocket> s = socket;
    const auto reset = [s] {
        if (!s || s->bytesToWrite() > 0)
            return;
        const linger hard{1, 0};
        ::setsockopt(int(s->socketDescriptor()), SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
        s->abort();
    };
    // A reset drops unsent data, so it waits until Qt's buffer is empty; the lambda returns early
    // while bytes remain.
    s->flush();
    if (s->bytesToWrite() > 0)
        connect(s, &QTcpSocket::bytesWritten, s, reset);
    else
        reset();
}

void FaultPeer::serve(QTcpSocket* socket, const Reply& reply)
{
    QPointer<QTcpSocket> s = socket;
    // The reply is copied into the timer's lambda, as the caller's is a local. The socket may be
    // gone by then, hence the QPointer.
    QTimer::singleShot(reply.delay_ms, this, [s, reply] {
        if (!s)
            return;
        // The first mode that applies wins: drip, then reset, then stall.
        if (reply.drip_bytes > 0) {
            auto* timer = new QTimer(s);
            auto sent = std::make_shared<qsizetype>(0);
            QObject::connect(timer, &QTimer::timeout, s, [s, timer, sent, reply] {
                s->write(reply.bytes.mid(*sent, reply.drip_bytes));
                *sent += reply.drip_bytes;
                // Ten bytes dripped by four go out as 4, 4 and 2; sent then stands at 12 and the
                // connection closes.
                if (*sent >= reply.bytes.size()) {
                    timer->stop();
                    s->disconnectFromHost();
                }
            });
            // The first piece also waits one interval, on top of delay_ms.
            timer->start(reply.drip_every_ms);
            return;
        }
        if (reply.reset_after >= 0) {
            s->write(reply.bytes.left(reply.reset_after));
            reset_when_sent(s);
            return;
        }
        // The socket is left open; with 0 the client gets no byte at all.
        if (reply.stall_after >= 0) {
            s->write(reply.bytes.left(reply.stall_after));
            return;
        }
        s->write(reply.bytes);
        s->disconnectFromHost();
    });
}
