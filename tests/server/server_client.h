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

// Sends one request on a kept-alive connection and reads its reply, whose
// body length is given by Content-Length (none after HEAD).
Reply exchange(QTcpSocket& socket, const QByteArray& method, const QByteArray& target, const QByteArray& body = {});

using FormFieldList = QList<QPair<QByteArray, QByteArray>>;

// application/x-www-form-urlencoded, byte for byte (bad UTF-8 stays bad).
QByteArray url_encoded(const FormFieldList& fields);

// POST of an URL-encoded `body` on its own connection.
Reply post_form(int port, const QByteArray& target, const QByteArray& body, const QList<QByteArray>& headers = {});

// A server process with its stdout collected line by line.
class Server {
public:
    bool start(const QStringList& arguments);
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
