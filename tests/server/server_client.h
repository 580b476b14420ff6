#pragma once

// Talking to the real pib-content-server from tests: raw HTTP over
// QTcpSocket (so hostile requests reach the server unchanged) and the
// server process with its output.

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QProcess>
#include <QStringList>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <functional>
#include <vector>

inline constexpr int guard_ms = 15000; // only a guard against hangs

struct Reply {
    int status = 0;
    QList<QPair<QByteArray, QByteArray>> headers; // names in lower case
    QByteArray body;

    QByteArray header(const QByteArray& name) const;
    int header_count(const QByteArray& name) const;
};

// Reads the status line and headers of `raw` into `reply`; returns where
// the body starts, or -1 while the head is incomplete.
qsizetype parse_head(const QByteArray& raw, Reply& reply);

// One request on its own connection ("Connection: close"); the reply is
// read until the server closes.
Reply http(int port, const QByteArray& method, const QByteArray& target, const QList<QByteArray>& header_lines = {},
           const QByteArray& body = {});
// The same from another loopback address (127.0.0.2 and so on): another client to the server.
Reply http_from(const QByteArray& from, int port, const QByteArray& method, const QByteArray& target,
                const QList<QByteArray>& header_lines = {}, const QByteArray& body = {});

// Sends one request on a kept-alive connection and reads its reply, whose
// body length is given by Content-Length (none after HEAD).
Reply exchange(QTcpSocket& socket, const QByteArray& method, const QByteArray& target, const QByteArray& body = {});

// Many connections of our own at once, from one loopback address, without
// a thread each: bytes are queued per connection and written, and replies
// read, as the sockets let them.
class RawConnections {
public:
    RawConnections(int port, int count, const QByteArray& from = "127.0.0.1");
    ~RawConnections();
    RawConnections(const RawConnections&) = delete;
    RawConnections& operator=(const RawConnections&) = delete;

    int opened() const { return int(connections_.size()); }
    int closed() const; // by the server
    void queue(int i, const QByteArray& bytes);
    void queue_all(const QByteArray& bytes);
    // Writes what is queued and reads what has come, waiting up to `wait_ms` for either.
    void pump(int wait_ms);
    // Pumps until `done` holds or the guard runs out; whether it holds.
    bool pump_until(const std::function<bool()>& done);
    // What came on connection `i`; its head, when whole (status 0 while not).
    const QByteArray& raw(int i) const { return connections_[size_t(i)].reply; }
    Reply reply(int i) const;
    // Connections answered with `status` (any status for 0).
    int answered(int status = 0) const;
    // Bytes still queued on connection `i`.
    qsizetype unsent(int i) const;
    void close_all();

private:
    struct Connection {
        int fd;
        QByteArray out;
        QByteArray reply;
        bool closed;
    };
    std::vector<Connection> connections_;
};

// A process's resident memory in KiB (from /proc), -1 when unknown.
qint64 resident_kib(qint64 pid);

using FormFieldList = QList<QPair<QByteArray, QByteArray>>;

// application/x-www-form-urlencoded, byte for byte (bad UTF-8 stays bad).
QByteArray url_encoded(const FormFieldList& fields);

// POST of an URL-encoded `body` on its own connection.
Reply post_form(int port, const QByteArray& target, const QByteArray& body, const QList<QByteArray>& headers = {});

// A server process with its stdout collected line by line.
class Server {
public:
    bool start(const QStringList& arguments, const QString& program = QStringLiteral(PIB_SERVER_BIN));
    // On a free port with these content folders and a temporary state folder.
    bool start_on(const QString& content_dir) { return start_on(QStringList{content_dir}); }
    bool start_on(const QStringList& content_dirs);

    // True once at least `count` lines have come.
    bool wait_for_lines(qsizetype count);
    QStringList lines();
    bool finish();
    ~Server();

    QProcess process_;
    int port_ = 0;

private:
    qsizetype read_lines();
    QStringList lines_;
    QTemporaryDir state_;
};
