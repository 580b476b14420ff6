/*
 * Runs the HTTP client against small servers on the local machine and checks what each outcome
 * looks like in HttpResult. A test builds a Peer with a canned reply, starts a request through
 * run(), which turns the event loop until the callback fires, and then inspects both the result
 * and the request the Peer recorded. Client and server share one thread, so nothing moves unless
 * the event loop runs. Failures are told apart by flags: a reply with a bad status, no reply, a
 * timeout and a body over the cap.
 */
#include "platform/clock.h"
#include "platform/http.h"
#include "support/fault_peer.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtTest>

// A loopback peer that records each request and answers with a canned reply (or stays silent).
class Peer : public QObject {
    Q_OBJECT
public:
    // An empty reply makes a silent peer: it accepts and reads but neither answers nor closes,
    // which is how the timeout and cancel tests keep a request open.
    explicit Peer(QByteArray reply) : reply_(std::move(reply))
    {
        server_.listen(QHostAddress::LocalHost);
        connect(&server_, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* s = server_.nextPendingConnection()) {
                connect(s, &QTcpSocket::readyRead, this, [this, s] {
                    request += s->readAll();
                    // Data arrives in pieces of any size, so each readyRead appends and looks
                    // again for the blank line that ends the headers.
                    const int end = request.indexOf("\r\n\r\n");
                    if (end < 0 || reply_.isEmpty())
                        return;
                    // Without the header this is 0, so a GET is complete at its blank line. The
                    // form post below has a 25-byte body and is answered once end + 4 + 25 bytes
                    // are in.
                    const int length = header("content-length").toInt();
                    if (request.size() < end + 4 + length)
                        return;
                    s->write(reply_);
                    // Closes after the pending reply bytes have been written, so the reply is not
                    // cut short.
                    s->disconnectFromHost();
                });
            }
        });
    }
    QUrl url(const QString& path = "/") const
    {
        return QUrl(QString("http://127.0.0.1:%1%2").arg(server_.serverPort()).arg(path));
    }
    // Pass the name in lower case, since only the received line is lowered for the comparison. The
    // value keeps its case, and trimmed() drops the carriage return left by splitting at newlines.
    // An absent header gives an empty array.
    QByteArray header(const QByteArray& name) const
    {
        for (const QByteArray& line : request.split('\n'))
            if (line.toLower().startsWith(name + ":"))
                return line.mid(name.size() + 1).trimmed();
        return {};
    }
    QByteArray body() const { return request.mid(request.indexOf("\r\n\r\n") + 4); }
    // Grows over all connections and is never cleared, so use one Peer per request when checking
    // headers or body.
    QByteArray request;

private:
    QTcpServer server_;
    QByteArray reply_;
};

// Takes Content-Length from the real body size, for example 11 for "<versions/>", so the client
// can tell where the body ends.
static QByteArray reply(const QByteArray& status, const QByteArray& body)
{
    return "HTTP/1.1 " + status + "\r\nContent-Length: " + QByteArray::number(body.size()) +
           "\r\nConnection: close\r\n\r\n" + body;
}

class TestHttp : public QObject {
    Q_OBJECT

    HttpResult run(const std::function<Handle(HttpCallback)>& start)
    {
        HttpResult result;
        bool done = false;
        // Declared after result and done, so it is destroyed before them. If the wait gives up,
        // the request is dropped while the locals its callback writes to still exist.
        Handle h = start([&](const HttpResult& r) {
            result = r;
            done = true;
        });
        if (!QTest::qWaitFor([&] { return done; }, 20000))
            qWarning("request did not finish");
        // After a failed wait this is a default HttpResult with just a warning logged, so the
        // caller's own checks must catch it.
        return result;
    }

private slots:
    void get_reports_status_and_body()
    {
        Peer ok(reply("200 OK", "<versions/>"));
        Peer missing(reply("404 Not Found", "no"));
        Http http(5000);
        HttpResult r = run([&](HttpCallback cb) { return http.get(ok.url("/xml/v.xml"), cb); });
        QVERIFY(r.ok());
        QCOMPARE(r.body, QByteArray("<versions/>"));
        r = run([&](HttpCallback cb) { return http.get(missing.url(), cb); });
        QVERIFY(r.replied());
        QVERIFY(!r.ok());
        QCOMPARE(r.status, 404);
    }

    void silent_server_times_out()
    {
        Peer silent{QByteArray()};
        Http http(300);
        const HttpResult r = run([&](HttpCallback cb) { return http.get(silent.url(), cb); });
        QVERIFY(r.timed_out);
        QVERIFY(!r.replied());
        QVERIFY(!r.error.isEmpty());
    }

    // The idle timeout restarts on every byte; the deadline does not.
    void dripped_reply_ends_at_the_deadline()
    {
        FaultPeer peer;
        peer.on("/slow.xml", FaultPeer::Reply{reply("200 OK", QByteArray(100000, 'x')), 0, 5, 50});
        QtClock clock;
        // The deadline of 600 lies below the idle timeout of 1000, and the error text checked
        // below shows which of the two ended the request.
        Http http(1000);
        http.set_deadline(clock, 600);
        const HttpResult r = run([&](HttpCallback cb) { return http.get(peer.url("/slow.xml"), cb); });
        QVERIFY(r.timed_out);
        QCOMPARE(r.error, QString("deadline passed"));
        QVERIFY(r.body.isEmpty());

        // A shorter deadline per request; never a longer one.
        const HttpResult short_one =
            run([&](HttpCallback cb) { return http.get(peer.url("/slow.xml"), cb, 0, 0, 200); });
        QVERIFY(short_one.timed_out);
    }

    void refused_connection_is_an_error_without_reply()
    {
        // Listening briefly yields a free port number. The server closes at the end of the block,
        // so the later connection is refused at once instead of timing out.
        quint16 port;
        {
            QTcpServer s;
            s.listen(QHostAddress::LocalHost);
            port = s.serverPort();
        }
        Http http(5000);
        const HttpResult r = run([&](HttpCallback cb) {
            return http.get(QUrl(QString("http://127.0.0.1:%1/").arg(port)), cb);
        });
        QVERIFY(!r.replied());
        QVERIFY(!r.timed_out);
        QVERIFY(!r.error.isEmpty());
    }

    void body_over_the_cap_fails()
    {
        Peer big(reply("200 OK", QByteArray(10000, 'x')));
        // The second argument is the cap: a body of 10000 bytes against 1000. The result carries
        // no partial body.
        Http http(5000, 1000);
        const HttpResult r = run([&](HttpCallback cb) { return http.get(big.url(), cb); });
        QVERIFY(r.too_large);
        QVERIFY(!r.ok());
        QVERIFY(r.body.isEmpty());
    }

    void form_post_encodes_fields()
    {
        Peer peer(reply("204 No Content", ""));
        Http http(5000);
        const HttpResult r = run([&](HttpCallback cb) {
            return http.post_form(peer.url("/collect"), {{"t", "lang_cy"}, {"v", "a b&c=d"}}, cb);
        });
        QCOMPARE(r.status, 204);
        QVERIFY(peer.request.startsWith("POST /collect "));
        QCOMPARE(peer.header("content-type"), QByteArray("application/x-www-form-urlencoded"));
        // A raw & or = inside a value would read as a field separator, so "a b&c=d" must arrive as
        // a%20b%26c%3Dd.
        QCOMPARE(peer.body(), QByteArray("t=lang_cy&v=a%20b%26c%3Dd"));
    }

    void upload_sends_the_file_as_a_part()
    {
        QTemporaryDir dir;
        QFile f(dir.filePath("photo.jpg"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("JPEGDATA");
        f.close();
        Peer peer(reply("200 OK", "done"));
        Http http(5000);
        const HttpResult r = run([&](HttpCallback cb) {
            return http.upload(peer.url("/upload"), "file", f.fileName(), {{"name", "pib"}}, cb);
        });
        QVERIFY(r.ok());
        QVERIFY(peer.header("content-type").startsWith("multipart/form-data"));
        QVERIFY(peer.body().contains("JPEGDATA"));
        QVERIFY(peer.body().contains("filename=\"photo.jpg\""));
        QVERIFY(peer.body().contains("name=\"name\""));
    }

    void cancelled_request_never_calls_back()
    {
        Peer silent{QByteArray()};
        Http http(5000);
        bool called = false;
        {
            // The handle dies at the end of the block, 50 ms into a request that could idle for
            // 5000, so it is the drop that ends it. The wait afterwards gives a late callback the
            // chance to show itself.
            Handle h = http.get(silent.url(), [&](const HttpResult&) { called = true; });
            QTest::qWait(50);
        }
        QTest::qWait(100);
        QVERIFY(!called);
    }
};

QTEST_GUILESS_MAIN(TestHttp)
#include "test_http.moc"
