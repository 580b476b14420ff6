// The server's HTTP handling under abuse, on the real binary on 127.0.0.1:
// slow clients cut off by the header and body deadlines while normal
// requests are answered, pipelined requests answered in order, bad framing
// refused at once without waiting for a body; and the multipart reader.

#include "mail/message.h"
#include "multipart.h"
#include "text.h"

#include "server_client.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtTest>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <optional>
#include <vector>

namespace {

// Sends `filler` a byte every `step_ms` on each open connection until the
// server has closed them all, or the guard runs out.
void trickle_until_closed(RawConnections& slow, char filler, int step_ms)
{
    QDeadlineTimer guard(guard_ms);
    // Running out of guard ends the loop without a failure, so the caller has to compare closed()
    // with opened() itself.
    while (slow.closed() < slow.opened() && !guard.hasExpired()) {
        slow.queue_all(QByteArray(1, filler));
        slow.pump(0);       // sent
        slow.pump(step_ms); // and a wait, unless the server answers
    }
}

// Sends `request` as it stands and reads until the server closes.
QByteArray raw_exchange(int port, const QByteArray& request)
{
    QTcpSocket socket;
    socket.connectToHost(QStringLiteral("127.0.0.1"), quint16(port));
    // A failed connection gives an empty array, which split_replies turns into an empty list, so
    // the callers' check on the number of replies fails.
    if (!socket.waitForConnected(guard_ms))
        return {};
    socket.write(request);
    QByteArray raw;
    QDeadlineTimer deadline(guard_ms);
    // The loop ends when the peer disconnects, not when a reply is complete. A request whose
    // connection is kept alive would therefore hold the test for the whole of guard_ms, which is
    // why requests meant to succeed carry "Connection: close" in their last header. Waiting for
    // input also flushes what write() only buffered.
    while (!deadline.hasExpired() && socket.state() == QAbstractSocket::ConnectedState) {
        socket.waitForReadyRead(int(deadline.remainingTime()));
        raw += socket.readAll();
    }
    // Bytes already buffered stay readable after the disconnect, so a last read keeps any tail the
    // loop did not take.
    return raw + socket.readAll();
}

// The replies of `raw` one after another, bodies by Content-Length (none
// for the ones answering HEAD, whose positions `heads` gives).
QList<Reply> split_replies(QByteArray raw, const QList<int>& heads = {})
{
    QList<Reply> replies;
    for (;;) {
        // A fresh Reply each round keeps header fields of one reply from showing up in the next.
        Reply reply;
        const qsizetype start = parse_head(raw, reply);
        // Bytes that do not form a whole head are dropped without a word; callers notice only
        // through the number of replies.
        if (start < 0)
            return replies;
        // replies.size() is still the index of the reply being read. A HEAD reply announces a
        // length but sends no body, so without the exception that many bytes of the next reply
        // would be swallowed. A reply with no usable length, such as a 204, counts as 0.
        const qsizetype length = heads.contains(int(replies.size())) ? 0 : reply.header("content-length").toLongLong();
        // mid() stops at the end of the data, so a body cut short comes back shorter than
        // announced, and the comparison of bodies has to catch it.
        reply.body = raw.mid(start, length);
        raw = raw.mid(start + length);
        replies << reply;
    }
}

} // namespace

// Qt Test runs the private slots in the order declared and calls each one once per row of the slot
// with the same name plus "_data". Most of the HTTP tests share server_, its log and its content
// directory, so a test must allow for what earlier ones left there. Tests that need other limits
// or a clean memory baseline start a Server of their own.
class HttpServerTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();

    void slowClientsAreCutOff_data();
    void slowClientsAreCutOff();
    void pipelinedInOrder();
    void badFramingRefusedAtOnce_data();
    void badFramingRefusedAtOnce();
    void hostAndTargetForms_data();
    void hostAndTargetForms();
    void expectContinue();
    void raisesFileLimit();
    void memoryGoesBackAfterABurst();

    void parseMultipart_data();
    void parseMultipart();
    void percentDecode_data();
    void percentDecode();
    void formFields();
    void base64Lines_data();
    void base64Lines();

private:
    // Declared before server_, so it is destroyed after it and the directory outlives the object
    // that serves from it.
    QTemporaryDir dir_;
    QString content_;
    Server server_; // one-second deadlines
};

// Qt Test calls this once before the other slots, and a failure here keeps them from running. The
// content must exist before the requests do, and port 0 lets the system pick a free port, which
// the tests then read from server_.port_.
void HttpServerTest::initTestCase()
{
    QVERIFY(dir_.isValid());
    content_ = dir_.filePath("content");
    QVERIFY(QDir().mkpath(content_ + "/xml"));
    QFile catalogue(content_ + "/xml/catalogue.xml");
    QVERIFY(catalogue.open(QIODevice::WriteOnly));
    catalogue.write("<catalogue/>\n");
    // Closing flushes the buffered text, so the server finds the whole file on disk.
    catalogue.close();
    QVERIFY(server_.start({"--port", "0", "--content", content_, "--state-dir", dir_.filePath("state"),
                           "--header-timeout", "1", "--body-timeout", "1"}));
}

// The header row's filler holds no line break, so its header never ends. The body row has sent 8
// of 4000 bytes; at one byte per 100 ms the other 3992 would take over six minutes, against a
// deadline of one second. The logged text differs because the first row expects dashes where the
// second has the method and path.
void HttpServerTest::slowClientsAreCutOff_data()
{
    QTest::addColumn<QByteArray>("start");
    QTest::addColumn<char>("filler");
    QTest::addColumn<QString>("logged");

    // Each byte comes well within a second of the last: only a deadline for
    // the whole header, or body, ends them.
    QTest::newRow("header") << QByteArray("GET /xml/catalogue.xml HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Slow: ") << 's'
                            << QString("- - 408 0");
    QTest::newRow("body") << QByteArray("POST /php/send.php HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                                        "Content-Type: application/x-www-form-urlencoded\r\n"
                                        "Content-Length: 4000\r\n\r\nmessage=")
                          << 'a' << QString("POST /php/send.php 408 0");
}

void HttpServerTest::slowClientsAreCutOff()
{
    QFETCH(QByteArray, start);
    QFETCH(char, filler);
    QFETCH(QString, logged);

    // Other tests write to the same log, so the lines are counted before the first connection is
    // opened and only later ones are looked at.
    const qsizetype log_before = server_.lines().size();
    // More of them than the server has threads.
    const int count = 100;
    RawConnections slow(server_.port_, count);
    QCOMPARE(slow.opened(), count);
    slow.queue_all(start);
    slow.pump(0);

    // They take no thread that a normal request needs.
    const Reply normal = http(server_.port_, "GET", "/xml/catalogue.xml");
    // The answer is asked for while the slow connections are being held, before any more filler is
    // sent to them.
    QCOMPARE(normal.status, 200);
    QCOMPARE(normal.body, QByteArray("<catalogue/>\n"));

    trickle_until_closed(slow, filler, 100);
    QCOMPARE(slow.closed(), count);
    // A client may see nothing at all: when a socket is closed with input still unread, TCP can
    // reset the connection and discard the reply. Whatever does arrive must be the 408, and the
    // log below gives the exact count.
    for (int i = 0; i < count; ++i)
        QVERIFY2(slow.raw(i).isEmpty() || slow.raw(i).startsWith("HTTP/1.1 408 "), slow.raw(i).constData());

    // One line for the normal request and one for each slow client, 101 in all. Waiting is needed
    // because a line may be written after the client has seen its connection close.
    QVERIFY(server_.wait_for_lines(log_before + 1 + count));
    QCOMPARE(server_.lines().mid(log_before).filter(logged).size(), count);
}

// All six requests go out in one write, and only the last asks for the connection to be closed, so
// raw_exchange returns once the whole series has been answered. The 404 in the middle must not end
// the stream.
void HttpServerTest::pipelinedInOrder()
{
    QFile clip(content_ + "/clip.bin");
    QVERIFY(clip.open(QIODevice::WriteOnly));
    clip.write("0123456789abcdefghij");
    clip.close();

    const QByteArray form = "v=piped&tid=PIB-T&t=1";
    const QByteArray requests =
        "GET /xml/catalogue.xml HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"
        "HEAD /clip.bin HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"
        "POST /analytics/collect HTTP/1.1\r\nHost: 127.0.0.1\r\n"
        "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: " +
        QByteArray::number(form.size()) + "\r\n\r\n" + form +
        "GET /missing.xml HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"
        "GET /clip.bin HTTP/1.1\r\nHost: 127.0.0.1\r\nRange: bytes=10-14\r\n\r\n"
        "GET /analytics/views HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n";
    // Index 1 is the HEAD request. Its reply announces 20 bytes, which would otherwise be cut out
    // of the 204 that follows it.
    const QList<Reply> replies = split_replies(raw_exchange(server_.port_, requests), {1});

    QCOMPARE(replies.size(), 6);
    QCOMPARE(replies[0].status, 200);
    QCOMPARE(replies[0].body, QByteArray("<catalogue/>\n"));
    QCOMPARE(replies[1].status, 200);
    QCOMPARE(replies[1].header("content-length"), QByteArray("20"));
    QCOMPARE(replies[2].status, 204);
    QCOMPARE(replies[3].status, 404);
    QCOMPARE(replies[4].status, 206);
    // Both ends of a byte range are included: 10-14 is five bytes, and offset 10 of the clip is
    // the "a" after the ten digits.
    QCOMPARE(replies[4].body, QByteArray("abcde"));
    // The view posted before it in the same stream is there.
    QCOMPARE(replies[5].status, 200);
    QVERIFY2(replies[5].body.contains("\"v\":\"piped\""), replies[5].body.constData());
    QCOMPARE(replies[5].header("connection"), QByteArray("close"));
}

void HttpServerTest::badFramingRefusedAtOnce_data()
{
    QTest::addColumn<QByteArray>("head"); // sent alone: no body follows
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");

    // Ends after a header line but without the blank line, so that each row can add its own
    // framing fields and close the header itself.
    const QByteArray post = "POST /analytics/collect HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                            "Content-Type: application/x-www-form-urlencoded\r\n";
    QTest::newRow("not a number") << post + "Content-Length: ten\r\n\r\n" << 400 << QByteArray();
    QTest::newRow("negative") << post + "Content-Length: -5\r\n\r\n" << 400 << QByteArray();
    // Common integer parsers accept a leading plus, but the field's grammar allows digits only.
    QTest::newRow("sign") << post + "Content-Length: +5\r\n\r\n" << 400 << QByteArray();
    // The number does not fit in 64 bits, so a parser that wraps round or clamps would take it for
    // some valid length.
    QTest::newRow("overflowing") << post + "Content-Length: 99999999999999999999999\r\n\r\n" << 400 << QByteArray();
    QTest::newRow("two differing fields") << post + "Content-Length: 5\r\nContent-Length: 6\r\n\r\n" << 400
                                          << QByteArray();
    QTest::newRow("two differing in a list") << post + "Content-Length: 5, 6\r\n\r\n" << 400 << QByteArray();
    // The two fields describe two different ends for the body, so the start of the next request
    // would be in doubt.
    QTest::newRow("length and chunked") << post + "Content-Length: 5\r\nTransfer-Encoding: chunked\r\n\r\n" << 400
                                        << QByteArray();
    QTest::newRow("a coding not chunked") << post + "Transfer-Encoding: gzip\r\n\r\n" << 400 << QByteArray();
    QTest::newRow("too large for the route") << post + "Content-Length: 513\r\n\r\n" << 413 << QByteArray();
    // The refusal has to come in place of the interim 100, since the first reply is the one whose
    // status is checked.
    QTest::newRow("too large, asking to go on") << post + "Content-Length: 100000000\r\nExpect: 100-continue\r\n\r\n"
                                                << 413 << QByteArray();
    QTest::newRow("upload over its limit")
        << QByteArray("POST /php/upload.php HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                      "Content-Type: multipart/form-data; boundary=b\r\nContent-Length: 3000000\r\n\r\n")
        << 413 << QByteArray("error=too_large");
    QTest::newRow("credentials over their limit")
        << QByteArray("POST /community/api/check_credentials.xml HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                      "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: 5000\r\n\r\n")
        << 413 << QByteArray("<correct>false</correct>");
    // No route takes this POST, so the answer is 404 and not 413, and it must come without the 50
    // MB being read.
    QTest::newRow("a body where none is taken")
        << QByteArray("POST /xml/catalogue.xml HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 50000000\r\n\r\n")
        << 404 << QByteArray();
    QTest::newRow("header over its limit")
        << "GET /xml/catalogue.xml HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Big: " + QByteArray(20000, 'x') + "\r\n\r\n" << 431
        << QByteArray();
    QTest::newRow("unknown method") << QByteArray("BREW /xml/catalogue.xml HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n") << 501
                                    << QByteArray();
    QTest::newRow("not HTTP") << QByteArray("GET /xml/catalogue.xml SPDY/3\r\n\r\n") << 400 << QByteArray();
}

void HttpServerTest::badFramingRefusedAtOnce()
{
    QFETCH(QByteArray, head);
    QFETCH(int, status);
    QFETCH(QByteArray, body);

    // With no body coming, a server that waited for one would reply only at
    // its body deadline, after the guard; and it closes the connection,
    // since the bytes that follow cannot be framed.
    const QList<Reply> replies = split_replies(raw_exchange(server_.port_, head));
    // Exactly one reply: nothing after the refused head may be taken for another request.
    QCOMPARE(replies.size(), 1);
    QCOMPARE(replies[0].status, status);
    // An empty byte array is contained in any other, so rows without an expected body check only
    // the status and the closing.
    QVERIFY2(replies[0].body.contains(body), replies[0].body.constData());
    QCOMPARE(replies[0].header("connection"), QByteArray("close"));
}

void HttpServerTest::hostAndTargetForms_data()
{
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<int>("status");

    // Supplies the blank line that ends the header, and makes the server close after a successful
    // reply so that raw_exchange need not wait out its guard.
    const QByteArray close = "Connection: close\r\n\r\n";
    QTest::newRow("origin form") << "GET /xml/catalogue.xml HTTP/1.1\r\nHost: 127.0.0.1\r\n" + close << 200;
    QTest::newRow("no host") << "GET /xml/catalogue.xml HTTP/1.1\r\n" + close << 400;
    QTest::newRow("two hosts") << "GET /xml/catalogue.xml HTTP/1.1\r\nHost: a\r\nHost: b\r\n" + close << 400;
    // HTTP/1.1 requires a Host field and HTTP/1.0 does not, but two of them are refused under
    // either version.
    QTest::newRow("HTTP/1.0 without host") << "GET /xml/catalogue.xml HTTP/1.0\r\n" + close << 200;
    QTest::newRow("HTTP/1.0 with two hosts")
        << "GET /xml/catalogue.xml HTTP/1.0\r\nHost: a\r\nHost: b\r\n" + close << 400;
    // The port named in the target need not be the one the server listens on; the path alone
    // decides which file is sent.
    QTest::newRow("absolute form")
        << "GET http://127.0.0.1:8765/xml/catalogue.xml HTTP/1.1\r\nHost: 127.0.0.1\r\n" + close << 200;
    // Schemes compare without regard to case, and the query must not become part of the file name.
    QTest::newRow("absolute form, scheme in capitals")
        << "GET HTTP://pib.example/xml/catalogue.xml?x=1 HTTP/1.1\r\nHost: pib.example\r\n" + close << 200;
    QTest::newRow("absolute form, no path") << "GET http://pib.example HTTP/1.1\r\nHost: pib.example\r\n" + close
                                            << 200; // the root
    QTest::newRow("absolute form, no authority") << "GET http:///xml/catalogue.xml HTTP/1.1\r\nHost: a\r\n" + close
                                                 << 400;
    QTest::newRow("neither form") << "GET xml/catalogue.xml HTTP/1.1\r\nHost: 127.0.0.1\r\n" + close << 400;
}

void HttpServerTest::hostAndTargetForms()
{
    QFETCH(QByteArray, request);
    QFETCH(int, status);

    const QList<Reply> replies = split_replies(raw_exchange(server_.port_, request));
    QCOMPARE(replies.size(), 1);
    QCOMPARE(replies[0].status, status);
    // The root's row names no catalogue, so only its status is checked.
    if (request.contains("catalogue.xml") && status == 200)
        QCOMPARE(replies[0].body, QByteArray("<catalogue/>\n"));
}

// The form is held back until the interim reply has come, as a client using Expect would do. A
// timeout or disconnect in either loop leaves what was read incomplete, and the comparison after
// it fails.
void HttpServerTest::expectContinue()
{
    QTcpSocket socket;
    socket.connectToHost(QStringLiteral("127.0.0.1"), quint16(server_.port_));
    QVERIFY(socket.waitForConnected(guard_ms));
    const QByteArray form = "v=after-continue&tid=PIB-T&t=1";
    socket.write("POST /analytics/collect HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                 "Content-Type: application/x-www-form-urlencoded\r\nExpect: 100-continue\r\nContent-Length: " +
                 QByteArray::number(form.size()) + "\r\n\r\n");
    QByteArray interim;
    while (!interim.contains("\r\n\r\n") && socket.waitForReadyRead(guard_ms))
        interim += socket.readAll();
    // Compared whole, so the interim reply may carry no further fields, and no final reply may
    // come before the body is sent.
    QCOMPARE(interim, QByteArray("HTTP/1.1 100 Continue\r\n\r\n"));

    socket.write(form);
    QByteArray raw;
    Reply reply;
    // The head may arrive in pieces, so the bytes gathered so far are parsed again from the start
    // after each read.
    while (parse_head(raw, reply) < 0 && socket.waitForReadyRead(guard_ms))
        raw += socket.readAll();
    QCOMPARE(reply.status, 204);
    QCOMPARE(socket.state(), QAbstractSocket::ConnectedState); // kept alive
}

void HttpServerTest::raisesFileLimit()
{
    // Started with a low soft limit on open files, the server raises it to
    // the hard one for its many connections.
    Server server;
    // Runs in the child between fork and exec, so the low limit applies to the server and leaves
    // the test process alone. It has to be set before start().
    server.process_.setChildProcessModifier([] {
        rlimit limit{};
        ::getrlimit(RLIMIT_NOFILE, &limit);
        // The soft limit may not exceed the hard one, or setrlimit would fail; hence the smaller
        // of the two.
        limit.rlim_cur = std::min<rlim_t>(limit.rlim_max, 64);
        ::setrlimit(RLIMIT_NOFILE, &limit);
    });
    QVERIFY(server.start({"--port", "0", "--content", content_, "--state-dir", dir_.filePath("state")}));
    QFile limits(QString("/proc/%1/limits").arg(server.process_.processId()));
    QVERIFY(limits.open(QIODevice::ReadOnly));
    const QString text = QString::fromLatin1(limits.readAll());
    // The columns are the soft and then the hard limit. They are matched as text because either
    // can read "unlimited".
    const auto match = QRegularExpression("Max open files +(\\S+) +(\\S+)").match(text);
    QVERIFY2(match.hasMatch(), qPrintable(text));
    QCOMPARE(match.captured(1), match.captured(2));
}

// Connections that each hold part of a form's body take memory while they
// last; once they have closed, the server gives most of it back.
void HttpServerTest::memoryGoesBackAfterABurst()
{
#ifdef __SANITIZE_ADDRESS__
    QSKIP("the sanitizer's allocator keeps freed memory in quarantine");
#endif
    rlimit limit{};
    ::getrlimit(RLIMIT_NOFILE, &limit);
    // The test holds 2000 client sockets at once, more than a common soft limit allows. Processes
    // started from here on inherit the raised limit.
    limit.rlim_cur = limit.rlim_max;
    ::setrlimit(RLIMIT_NOFILE, &limit);
    // A server of its own gives a baseline free of earlier tests, and it is started without the
    // one-second body deadline that would cut these connections off while they are measured.
    Server server;
    QVERIFY(server.start({"--port", "0", "--content", content_, "--state-dir", dir_.filePath("state")}));
    const qint64 pid = server.process_.processId();
    const qint64 before = resident_kib(pid);

    // 500 from each of four addresses, within the budget for bodies.
    const QByteArray request = "POST /php/send.php HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                               "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: 16000\r\n\r\n" +
                               QByteArray(15000, 'm');
    std::vector<std::unique_ptr<RawConnections>> burst;
    for (const QByteArray from : {"127.0.0.1", "127.0.0.2", "127.0.0.3", "127.0.0.4"}) {
        // The vector owns the connections, which keeps earlier waves open while later ones are
        // added. Each is a separate heap object, so growing the vector does not move it.
        auto& wave = *burst.emplace_back(std::make_unique<RawConnections>(server.port_, 500, from));
        QCOMPARE(wave.opened(), 500);
        wave.queue_all(request);
        // Waits until the requests have left the client; otherwise part of the load would sit on
        // this side and not in the server.
        QVERIFY(wave.pump_until([&] {
            for (int i = 0; i < wave.opened(); ++i)
                if (wave.unsent(i) > 0)
                    return false;
            return true;
        }));
    }
    // Held: at least 12 KiB a connection.
    QTRY_VERIFY_WITH_TIMEOUT(resident_kib(pid) - before >= 2000 * 12, guard_ms);
    // Measured while the connections are still open, since half of this figure is the bound
    // checked after they close.
    const qint64 grown = resident_kib(pid) - before;
    for (const auto& wave : burst)
        QCOMPARE(wave->answered(), 0); // none refused
    burst.clear();
    // Growth of 30000 KiB, for example, must fall to 15000 or less above the baseline. Not all of
    // it is asked for, since an allocator may keep some freed pages.
    QTRY_VERIFY2_WITH_TIMEOUT(resident_kib(pid) - before <= grown / 2,
                              qPrintable(QString("grew by %1 KiB, %2 KiB kept after")
                                             .arg(grown)
                                             .arg(resident_kib(pid) - before)),
                              guard_ms);
}

void HttpServerTest::parseMultipart_data()
{
    QTest::addColumn<QByteArray>("type");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QStringList>("parts"); // "name|filename|data"; "invalid" alone when refused

    const QByteArray type = "multipart/form-data; boundary=b";
    const QStringList invalid{"invalid"};
    QTest::newRow("one file") << type
                              << QByteArray("--b\r\nContent-Disposition: form-data; name=\"Filedata\"; "
                                            "filename=\"a.jpg\"\r\nContent-Type: image/jpeg\r\n\r\nJPEG\r\n--b--\r\n")
                              << QStringList{"Filedata|a.jpg|JPEG"};
    // A boundary with a space has to be quoted. The row also covers an unquoted name, a field name
    // in lower case, an escaped quote inside a name, a part with no data, and a closing delimiter
    // without a line end.
    QTest::newRow("quoted boundary, two parts")
        << QByteArray("multipart/form-data; charset=utf-8; boundary=\"x y\"")
        << QByteArray("--x y\r\nContent-Disposition: form-data; name=a\r\n\r\n1\r\n"
                      "--x y\r\ncontent-disposition: form-data; name=\"b\\\"c\"\r\n\r\n\r\n--x y--")
        << QStringList{"a||1", "b\"c||"};
    // Spaces after a delimiter are padding, and text before the first delimiter or after the
    // closing one belongs to no part.
    QTest::newRow("preamble, padding, epilogue")
        << type
        << QByteArray("ignored\r\n--b  \r\nContent-Disposition: form-data; name=\"v\"\r\n\r\nv\r\n--b--\r\nignored too")
        << QStringList{"v||v"};
    // None of these is a delimiter: the first line ends in a bare line feed, the second has an
    // extra letter, and the third has one dash. The line break before the real delimiter belongs
    // to that delimiter, so the data ends at "-b".
    QTest::newRow("delimiter-like data") << type
                                         << QByteArray("--b\r\nContent-Disposition: form-data; name=\"v\"\r\n\r\n"
                                                       "--b\n--bb\r\n-b\r\n--b--")
                                         << QStringList{"v||--b\n--bb\r\n-b"};
    QTest::newRow("no closing delimiter")
        << type << QByteArray("--b\r\nContent-Disposition: form-data; name=\"v\"\r\n\r\nv\r\n") << invalid;
    QTest::newRow("part cut short") << type << QByteArray("--b\r\nContent-Disposition: form-data; name=\"v\"") << invalid;
    QTest::newRow("header line without a colon")
        << type << QByteArray("--b\r\nnonsense\r\n\r\nv\r\n--b--") << invalid;
    QTest::newRow("no boundary given") << QByteArray("multipart/form-data") << QByteArray("--b\r\n\r\nv\r\n--b--")
                                       << invalid;
    QTest::newRow("boundary not in the body") << type << QByteArray("--c\r\n\r\nv\r\n--c--") << invalid;
    // The multipart standard allows a boundary at most 70 characters.
    QTest::newRow("boundary of 71 characters") << "multipart/form-data; boundary=" + QByteArray(71, 'b')
                                               << "--" + QByteArray(71, 'b') + "--" << invalid;
}

void HttpServerTest::parseMultipart()
{
    QFETCH(QByteArray, type);
    QFETCH(QByteArray, body);
    QFETCH(QStringList, parts);

    // The views refer to type and body, which live until the end of the function, so parts that
    // point into them stay valid while they are compared.
    const auto parsed = pib::parse_multipart(std::string_view(type.constData(), size_t(type.size())),
                                             std::string_view(body.constData(), size_t(body.size())));
    if (parts == QStringList{"invalid"}) {
        QVERIFY(!parsed);
        return;
    }
    QVERIFY(parsed);
    QStringList got;
    // A missing file name and an empty one look the same in this form: a plain field reads "a||1".
    for (const pib::FormPart& part : *parsed)
        got << QString::fromStdString(part.name + "|" + part.filename + "|" + std::string(part.data));
    QCOMPARE(got, parts);
}

void HttpServerTest::percentDecode_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("plus");
    QTest::addColumn<QByteArray>("decoded");

    QTest::newRow("escapes, either case") << QByteArray("a%20b%2f%2F") << false << QByteArray("a b//");
    QTest::newRow("UTF-8") << QByteArray("%C5%B5%c5%b7") << false << QByteArray("\xc5\xb5\xc5\xb7");
    // The length is given because the constructor would otherwise stop at the NUL.
    QTest::newRow("a NUL byte") << QByteArray("a%00b") << false << QByteArray("a\0b", 3);
    QTest::newRow("plus as space") << QByteArray("a+b") << true << QByteArray("a b");
    QTest::newRow("plus kept in a path") << QByteArray("a+b") << false << QByteArray("a+b");
    // Only a literal plus becomes a space; one that comes out of %2B is left alone.
    QTest::newRow("an escaped plus stays") << QByteArray("1%2B1+=+2") << true << QByteArray("1+1 = 2");
    // "%25" gives "%" and the "2e" after it is plain text; the result is not decoded a second
    // time.
    QTest::newRow("decoded once") << QByteArray("%252e") << false << QByteArray("%2e");
    // An escape needs two hex digits. "%zz", "%4%" and "%g1" lack them, and the last "%" has
    // nothing after it, so all stay as written.
    QTest::newRow("malformed escapes kept") << QByteArray("%zz%4%g1100%") << false << QByteArray("%zz%4%g1100%");
    QTest::newRow("empty") << QByteArray() << true << QByteArray();
}

void HttpServerTest::percentDecode()
{
    QFETCH(QByteArray, text);
    QFETCH(bool, plus);
    QFETCH(QByteArray, decoded);
    const std::string out = pib::percent_decode(std::string_view(text.constData(), size_t(text.size())), plus);
    QCOMPARE(QByteArray(out.data(), qsizetype(out.size())), decoded);
}

void HttpServerTest::formFields()
{
    // Pairs decoded, empty pairs and names skipped, the last of a repeated name kept.
    const pib::FormFields fields = pib::parse_form("a=1&&b=%C5%B5+x&=lost&a=2&c&d=e=f");
    const pib::FormFields expected{{"a", "2"}, {"b", "\xc5\xb5 x"}, {"c", ""}, {"d", "e=f"}};
    QVERIFY(fields == expected);
}

void HttpServerTest::base64Lines_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QByteArray>("lines");

    // No input gives no line at all, not even a line end.
    QTest::newRow("empty") << QByteArray() << QByteArray();
    QTest::newRow("one byte") << QByteArray("M") << QByteArray("TQ==\r\n");
    QTest::newRow("two bytes") << QByteArray("Ma") << QByteArray("TWE=\r\n");
    QTest::newRow("three bytes") << QByteArray("Man") << QByteArray("TWFu\r\n");
    // These bytes split into the six-bit values 0, 15, 63 and 62, so both "/" and "+" appear. The
    // length is given because the first byte is a NUL.
    QTest::newRow("every byte value") << QByteArray("\x00\xff\xfe", 3) << QByteArray("AP/+\r\n");
    // 57 bytes make 76 characters, the longest line MIME allows. A full line gets one line end and
    // no empty line after it.
    QTest::newRow("one full line") << QByteArray(57, 'a') << QByteArray(57, 'a').toBase64() + "\r\n";
    // The 58th byte starts a line of its own and is padded there: a single "a" is "YQ==".
    QTest::newRow("a line and a bit") << QByteArray(58, 'a')
                                      << QByteArray(57, 'a').toBase64() + "\r\nYQ==\r\n";
}

void HttpServerTest::base64Lines()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QByteArray, lines);
    const std::string out = pib::mail::base64_lines(std::string_view(bytes.constData(), size_t(bytes.size())));
    QCOMPARE(QByteArray(out.data(), qsizetype(out.size())), lines);
}

// Runs the slots under a QCoreApplication, so no display is needed. The moc output is included
// after it because a Q_OBJECT class defined in a source file needs its generated code in the same
// unit.
QTEST_GUILESS_MAIN(HttpServerTest)
#include "test_http_server.moc"
