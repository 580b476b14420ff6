#include "server_client.h"

#include "test_store.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QRegularExpression>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>

QByteArray Reply::header(const QByteArray& name) const
{
    for (const auto& [key, value] : headers)
        if (key == name)
            return value;
    return {};
}

int Reply::header_count(const QByteArray& name) const
{
    int n = 0;
    for (const auto& h : headers)
        n += h.first == name;
    return n;
}

qsizetype parse_head(const QByteArray& raw, Reply& reply)
{
    // The result is an offset into `raw`: for "HTTP/1.1 200 OK\r\nA: b\r\n\r\n" the blank line is
    // found at 21 and the body starts at 25. Until then `reply` is left untouched, so callers can
    // retry with more bytes.
    const qsizetype end = raw.indexOf("\r\n\r\n");
    if (end < 0)
        return -1;
    const QList<QByteArray> lines = raw.left(end).split('\n');
    const QList<QByteArray> status_line = lines.value(0).trimmed().split(' ');
    reply.status = status_line.value(1).toInt();
    reply.headers.clear();
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const qsizetype colon = lines[i].indexOf(':');
        // Names are lowered here, so header() and header_count() must be asked in lower case.
        // Lines without a colon, or starting with one, are dropped.
        if (colon > 0)
            reply.headers.append({lines[i].left(colon).trimmed().toLower(), lines[i].mid(colon + 1).trimmed()});
    }
    return end + 4;
}

Reply http(int port, const QByteArray& method, const QByteArray& target, const QList<QByteArray>& header_lines,
           const QByteArray& body)
{
    return http_from("127.0.0.1", port, method, target, header_lines, body);
}

Reply http_from(const QByteArray& from, int port, const QByteArray& method, const QByteArray& target,
                const QList<QByteArray>& header_lines, const QByteArray& body)
{
    Reply reply;
    QTcpSocket socket;
    if (!socket.bind(QHostAddress(QString::fromLatin1(from))))
        return reply;
    socket.connectToHost(QStringLiteral("127.0.0.1"), quint16(port));
    if (!socket.waitForConnected(guard_ms))
        return reply;
    QByteArray request = method + ' ' + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n";
    for (const QByteArray& line : header_lines)
        request += line + "\r\n";
    request += "\r\n" + body;
    socket.write(request);
    while (socket.bytesToWrite() > 0 && socket.waitForBytesWritten(guard_ms)) {
    }
    QByteArray raw;
    QDeadlineTimer deadline(guard_ms);
    while (!deadline.hasExpired()) {
        raw += socket.readAll();
        if (socket.state() == QAbstractSocket::UnconnectedState || !socket.waitForReadyRead(guard_ms))
            break;
    }
    raw += socket.readAll();

    const qsizetype end = parse_head(raw, reply);
    if (end >= 0)
        reply.body = raw.mid(end);
    return reply;
}

Reply exchange(QTcpSocket& socket, const QByteArray& method, const QByteArray& target, const QByteArray& body)
{
    QByteArray request = method + ' ' + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n";
    if (!body.isEmpty())
        request += "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: " +
                   QByteArray::number(body.size()) + "\r\n";
    socket.write(request + "\r\n" + body);
    Reply reply;
    QByteArray raw;
    qsizetype end = -1;
    QDeadlineTimer deadline(guard_ms);
    while (!deadline.hasExpired()) {
        raw += socket.readAll();
        if (end < 0)
            end = parse_head(raw, reply);
        if (end >= 0) {
            // A HEAD reply may announce the length a GET would have, so waiting for that many
            // bytes would run into the timeout. A missing Content-Length converts to 0 and gives
            // an empty body.
            const qsizetype length = method == "HEAD" ? 0 : reply.header("content-length").toLongLong();
            if (raw.size() - end >= length) {
                reply.body = raw.mid(end, length);
                return reply;
            }
        }
        if (!socket.waitForReadyRead(int(deadline.remainingTime())))
            break;
    }
    return Reply{};
}

RawConnections::RawConnections(int port, int count, const QByteArray& from)
{
    sockaddr_in local{};
    local.sin_family = AF_INET;
    ::inet_pton(AF_INET, from.constData(), &local.sin_addr);
    sockaddr_in server{};
    server.sin_family = AF_INET;
    server.sin_port = htons(quint16(port));
    server.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    for (int i = 0; i < count; ++i) {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0)
            continue;
        if (::bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0 ||
            ::connect(fd, reinterpret_cast<sockaddr*>(&server), sizeof server) != 0) {
            ::close(fd);
            continue;
        }
        ::fcntl(fd, F_SETFL, O_NONBLOCK);
        connections_.push_back({fd, {}, {}, false});
    }
}

RawConnections::~RawConnections() { close_all(); }

void RawConnections::close_all()
{
    for (Connection& c : connections_) {
        if (c.fd >= 0)
            ::close(c.fd);
        c.fd = -1;
        c.closed = true;
    }
}

int RawConnections::closed() const
{
    return int(std::count_if(connections_.begin(), connections_.end(), [](const auto& c) { return c.closed; }));
}

void RawConnections::queue(int i, const QByteArray& bytes) { connections_[size_t(i)].out += bytes; }

void RawConnections::queue_all(const QByteArray& bytes)
{
    for (Connection& c : connections_)
        if (!c.closed)
            c.out += bytes;
}

qsizetype RawConnections::unsent(int i) const { return connections_[size_t(i)].out.size(); }

void RawConnections::pump(int wait_ms)
{
    std::vector<pollfd> waiting;
    std::vector<Connection*> owners;
    for (Connection& c : connections_) {
        if (c.closed)
            continue;
        waiting.push_back({c.fd, short(POLLIN | (c.out.isEmpty() ? 0 : POLLOUT)), 0});
        owners.push_back(&c);
    }
    if (waiting.empty() || ::poll(waiting.data(), waiting.size(), wait_ms) <= 0)
        return;
    for (size_t k = 0; k < waiting.size(); ++k) {
        Connection& c = *owners[k];
        if (waiting[k].revents & POLLOUT) {
            const ssize_t n = ::send(c.fd, c.out.constData(), size_t(c.out.size()), MSG_NOSIGNAL);
            if (n > 0)
                c.out.remove(0, n);
            else if (n < 0 && errno != EAGAIN && errno != EINTR)
                c.out.clear(); // the server stopped reading for good
        }
        if (waiting[k].revents & (POLLIN | POLLHUP | POLLERR)) {
            char buffer[16384];
            const ssize_t n = ::recv(c.fd, buffer, sizeof buffer, 0);
            if (n > 0) {
                c.reply.append(buffer, n);
            } else if (n == 0 || (errno != EAGAIN && errno != EINTR)) {
                c.closed = true;
                c.out.clear();
            }
        }
    }
}

bool RawConnections::pump_until(const std::function<bool()>& done)
{
    QDeadlineTimer guard(guard_ms);
    while (!done() && !guard.hasExpired())
        pump(20);
    return done();
}

Reply RawConnections::reply(int i) const
{
    Reply out;
    const qsizetype start = parse_head(connections_[size_t(i)].reply, out);
    if (start < 0)
        return Reply{};
    out.body = connections_[size_t(i)].reply.mid(start);
    return out;
}

int RawConnections::answered(int status) const
{
    int n = 0;
    for (int i = 0; i < opened(); ++i) {
        const int got = reply(i).status;
        n += got != 0 && (status == 0 || got == status);
    }
    return n;
}

qint64 resident_kib(qint64 pid)
{
    QFile status(QString("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    return -1;
}

QByteArray url_encoded(const FormFieldList& fields)
{
    QByteArray body;
    for (const auto& [name, value] : fields) {
        body += (body.isEmpty() ? "" : "&") + name + "=";
        for (char c : value) {
            const auto byte = uchar(c);
            // The 0x80 bound matters because QChar would take a byte such as 0xe9 for the letter
            // é. With it, "ŵ" becomes %c5%b5, and a tab is padded to %09.
            if (QByteArray("-._~").contains(c) || (byte < 0x80 && QChar::isLetterOrNumber(byte)))
                body += c;
            else
                body += '%' + QByteArray::number(byte, 16).rightJustified(2, '0');
        }
    }
    return body;
}

Reply post_form(int port, const QByteArray& target, const QByteArray& body, const QList<QByteArray>& headers)
{
    return http(port, "POST", target,
                QList<QByteArray>{"Content-Type: application/x-www-form-urlencoded",
                                  "Content-Length: " + QByteArray::number(body.size())} +
                    headers,
                body);
}

bool Server::start(const QStringList& arguments, const QString& program)
{
    // A test that aborts (a sanitizer report, a crash) takes its server with it.
    process_.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
    process_.start(program, with_test_store(arguments));
    if (!process_.waitForStarted(guard_ms))
        return false;
    static const QRegularExpression listening(QStringLiteral("^listening on http://127\\.0\\.0\\.1:(\\d+)/$"));
    if (!wait_for_lines(1))
        return false;
    const auto match = listening.match(lines_.value(0));
    port_ = match.hasMatch() ? match.captured(1).toInt() : 0;
    return port_ > 0;
}

bool Server::start_on(const QStringList& content_dirs)
{
    QStringList arguments{"--port", "0", "--state-dir", state_.filePath("state")};
    for (const QString& dir : content_dirs)
        arguments << "--content" << dir;
    return start(arguments);
}

bool Server::wait_for_lines(qsizetype count)
{
    QDeadlineTimer deadline(guard_ms);
    // Lines already buffered are counted before any waiting. If the process exits or time runs
    // out, one last read decides.
    while (read_lines() < count) {
        if (deadline.hasExpired() || !process_.waitForReadyRead(int(deadline.remainingTime())))
            return read_lines() >= count;
    }
    return true;
}

QStringList Server::lines()
{
    read_lines();
    return lines_;
}

bool Server::finish()
{
    // waitForFinished() returns false for a process that has already ended, hence the state check
    // first.
    return process_.state() == QProcess::NotRunning || process_.waitForFinished(guard_ms);
}

Server::~Server()
{
    // Members are destroyed in reverse order, state_ before process_, so the process must be gone
    // here before its temporary folder is removed.
    if (process_.state() != QProcess::NotRunning) {
        process_.kill();
        process_.waitForFinished(guard_ms);
    }
}

qsizetype Server::read_lines()
{
    while (process_.canReadLine())
        lines_ << QString::fromUtf8(process_.readLine()).chopped(1);
    return lines_.size();
}
