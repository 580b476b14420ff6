/*
 * Runs the uploader end to end and counts how each send ends. The send() helper makes one
 * uploader, waits for its success or failure signal and returns both counts, so a test can see a
 * missing or a doubled outcome. Some tests talk to one content server that is started once and
 * shared, and check its request log and the messages in its outbox; others give a scripted peer
 * per test and compare the exact requests it received. Because the server's log and outbox grow
 * from test to test, the delivery test needs to come first, and later ones compare against a count
 * taken beforehand.
 */
#include "core/mail/email_attachment.h"
#include "platform/http.h"
#include "platform/jpeg/jpeg_encoder.h"
#include "platform/manual_clock.h"
#include "support/fault_peer.h"
#include "support/jpeg_padding.h"
#include "support/test_server.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

// The uploader against the real content server on loopback (upload, send, the message in its
// outbox), and against a peer of the test's own for the replies the server never gives.
class TestEmailAttachment : public QObject {
    Q_OBJECT

    static inline const QString FRIEND = QStringLiteral("friend@example.com");
    static inline const QString SENDER = QStringLiteral("mam.pib@example.org");

    QTemporaryDir files_;
    QTemporaryDir state_;
    // Declared after the two directories so that it is destroyed before them: the server is gone
    // by the time its state directory is removed.
    std::unique_ptr<TestServer> server_;

    // A real JPEG of exactly size bytes (0: as it comes), padded with comment segments.
    static QByteArray jpeg_of_size(qsizetype size)
    {
        QImage image(64, 48, QImage::Format_RGB32);
        image.fill(qRgb(40, 120, 200));
        return padded_jpeg(encode_jpeg(image, 90).bytes, size);
    }
    // Returns an empty path if the file can't be written, so a failed write reaches the uploader
    // as a photo that isn't there.
    QString photo_file(const QString& name, const QByteArray& bytes)
    {
        return write_file(files_.path(), name, bytes) ? files_.filePath(name) : QString();
    }

    // Counts rather than a flag, so that a signal sent twice shows as 2 and fails the comparison
    // with 1.
    struct Outcome {
        int success = 0;
        int failed = 0;
    };
    // One send; waits until its event came (and a little beyond, to see that no second one does).
    static Outcome send(Http& http, const QUrl& base, const QString& to, const QString& from, const QString& file,
                        const QString& kelpo = "yes", const std::function<void()>& while_waiting = {})
    {
        // Lives for this one send only. The spies are attached before sendEmail(), so a signal
        // emitted inside the call is counted too.
        EmailAttachment uploader(http, base);
        QSignalSpy success(&uploader, &EmailAttachment::email_success);
        QSignalSpy failed(&uploader, &EmailAttachment::email_failed);
        uploader.sendEmail(to, from, "Look at my picture!", "Pib / Take a look at this...", file, kelpo);
        Outcome during{int(success.count()), int(failed.count())};
        // A caller of sendEmail() may rely on control coming back before either signal. The -1
        // values match no expected count, so breaking that rule fails the test whichever outcome
        // it wanted.
        if (during.success + during.failed != 0)
            return {-1, -1}; // never inside the call
        // Runs once the send has started but before the wait, which lets a test move a manual
        // clock or watch the peer while the request is in progress.
        if (while_waiting)
            while_waiting();
        // A wait that runs out shows as neither outcome.
        (void)QTest::qWaitFor([&] { return success.count() + failed.count() > 0; }, 20000);
        QCoreApplication::processEvents();
        return {int(success.count()), int(failed.count())};
    }
    // Picks the uploads and sends out of the server's log. Tests compare the size with an earlier
    // one, so the log has to keep the lines of former tests.
    QStringList posts()
    {
        QStringList lines;
        for (const QString& line : server_->log())
            if (line.startsWith("POST /php/"))
                lines << line;
        return lines;
    }
    QStringList outbox() const
    {
        return QDir(state_.filePath("outbox")).entryList({"*.eml"}, QDir::Files, QDir::Name);
    }
    QByteArray message(const QString& name) const
    {
        QFile f(QDir(state_.filePath("outbox")).filePath(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // The base64 parts of a message, decoded, in order.
    static QList<QByteArray> parts(const QByteArray& eml)
    {
        QList<QByteArray> out;
        // Splitting at each hyphen is enough, because the standard base64 alphabet has none: a
        // body is never cut, and the hyphens of the next boundary end it. The header name is cut
        // as well, which does no harm, since only its value is looked for.
        for (const QByteArray& part : eml.split('-')) {
            // The marker is 10 characters, 6 for the word and 4 for the two line breaks, hence the
            // body + 10 below. It matches only where the encoding is the last header of its part.
            const qsizetype body = part.indexOf("base64\r\n\r\n");
            if (body >= 0)
                out << QByteArray::fromBase64(part.mid(body + 10).trimmed().replace("\r\n", ""));
        }
        return out;
    }
    static Outcome outcome(int success, int failed) { return {success, failed}; }

private slots:
    void initTestCase()
    {
        // One server for the whole class. Its state directory is the test's own, which is how
        // outbox() can read delivered messages straight from disk.
        server_ = std::make_unique<TestServer>(QStringLiteral(PIB_DATA_DIR),
                                               QStringList{"--state-dir", state_.path(), "--studio-address",
                                                           "studio@example.org", "--mail-rate", "1000"});
        // A failure here makes Qt Test skip the test functions, so none of them has to check that
        // the server is up.
        QVERIFY(server_->start());
    }

    // Qt Test runs the slots in the order they are declared. This one expects exact totals in the
    // log and the outbox, so a test that sends mail can't be put before it.
    void photo_arrives_in_the_outbox()
    {
        Http http(10000);
        const QByteArray photo = jpeg_of_size(0);
        const QString file = photo_file("kelpo_042.jpg", photo);
        TraceCapture traces;
        const Outcome sent = send(http, server_->url(), FRIEND, SENDER, file, "no");
        QCOMPARE(sent.success, 1);
        QCOMPARE(sent.failed, 0);
        // One request for the upload and one for the send. It is retried because the log line may
        // be seen later than the success signal.
        QTRY_COMPARE(posts().size(), 2);
        QVERIFY(traces.contains("[email complete]"));
        QVERIFY(traces.contains("Your mail has been sent"));
        // The prefix alone is 19 characters, so a size above 20 asks for a file name of at least
        // two.
        QVERIFY(std::any_of(traces.lines.begin(), traces.lines.end(),
                            [](const QString& l) { return l.startsWith("response.fileName: ") && l.size() > 20; }));
        // Both addresses used here are in these two domains, so this shows that neither the
        // friend's nor the sender's address is written to the traces.
        for (const QString& line : traces.lines)
            QVERIFY2(!line.contains("example.org") && !line.contains("example.com"), qPrintable(line));

        QTRY_COMPARE(outbox().size(), 1); // delivered from the server's queue
        const QByteArray eml = message(outbox().first());
        // The line break is part of the match, so the header must end right after the address. The
        // sender's address is expected in Reply-To.
        QVERIFY(eml.contains("To: <friend@example.com>\r\n"));
        QVERIFY(eml.contains("Reply-To: <mam.pib@example.org>\r\n"));
        QVERIFY(eml.contains("Pib / Take a look at this..."));
        const QList<QByteArray> decoded = parts(eml);
        // The text comes first and the photo second. The photo is compared byte for byte, so it
        // must not be encoded again on the way.
        QCOMPARE(decoded.size(), 2);
        QVERIFY(decoded[0].contains("Look at my picture!"));
        QCOMPARE(decoded[1], photo);

        // The studio option on: the friend's message and the studio's copy.
        QCOMPARE(send(http, server_->url(), FRIEND, SENDER, file, "yes").success, 1);
        // One message from the first send plus two from this one. Exactly one of the three may be
        // addressed to the studio, which also proves that the first send, with the option off,
        // made no copy.
        QTRY_COMPARE(outbox().size(), 3);
        int studio = 0;
        for (const QString& name : outbox())
            studio += message(name).contains("To: <studio@example.org>");
        QCOMPARE(studio, 1);
    }

    // Tests both sides of the limit: 2047999 bytes are sent, while 2048000 are refused, so the
    // limit itself is already too big.
    void size_limit_is_checked_before_any_request()
    {
        Http http(20000);
        server_->log();
        const int before = int(posts().size());
        QCOMPARE(send(http, server_->url(), FRIEND, SENDER, photo_file("kelpo_998.jpg", jpeg_of_size(2047999))).success, 1);
        // Waits until both requests of the accepted photo are logged. Otherwise a late line could
        // be taken for a request of the refused ones below.
        QTRY_COMPARE(posts().size(), before + 2);

        TraceCapture traces;
        const Outcome refused = send(http, server_->url(), FRIEND, SENDER, photo_file("kelpo_999.jpg", jpeg_of_size(2048000)));
        QCOMPARE(refused.failed, 1);
        QCOMPARE(refused.success, 0);
        QVERIFY(traces.contains("File too big"));
        // A file that doesn't exist ends the same way as one that is too big: one failure signal,
        // and nothing posted.
        const Outcome missing = send(http, server_->url(), FRIEND, SENDER, files_.filePath("none.jpg"));
        QCOMPARE(missing.failed, 1);
        QCOMPARE(posts().size(), before + 2);
    }

    // Each row calls the static rule directly, with no server or uploader involved. Most refused
    // rows break a single rule, so a failing row points to the rule that changed.
    void uploader_address_rule_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("valid");
        QTest::newRow("plain") << "friend@example.com" << true;
        QTest::newRow("dots and dashes") << "mam.pib-1@ysgol.example.cymru" << true;
        QTest::newRow("cymru") << "nain@example.cymru" << true;
        QTest::newRow("wales") << "taid@cyngor.example.wales" << true;
        QTest::newRow("plus in the name") << "mam+pib@example.org" << true;
        QTest::newRow("upper case") << "Friend@Example.COM" << true;
        QTest::newRow("long top level") << "friend@example.museum" << true;
        QTest::newRow("one letter name") << "f@example.com" << true;
        QTest::newRow("starts with a digit") << "1friend@example.com" << true;
        QTest::newRow("one letter before the stop") << "friend@e.com" << true;
        QTest::newRow("digits in a label") << "friend@ysgol1.example.uk" << true;
        QTest::newRow("ends in a digit") << "friend@example.c0" << false;
        QTest::newRow("digit-only top level") << "friend@example.123" << false;
        QTest::newRow("one letter top level") << "friend@example.c" << false;
        QTest::newRow("no stop in the domain") << "friend@localhost" << false;
        QTest::newRow("no at sign") << "friend.example.com" << false;
        QTest::newRow("two at signs") << "friend@mam@example.com" << false;
        QTest::newRow("empty name") << "@example.com" << false;
        QTest::newRow("empty domain") << "friend@" << false;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("double stop in the name") << "mam..pib@example.com" << false;
        QTest::newRow("name starts with a stop") << ".mam@example.com" << false;
        QTest::newRow("name ends with a stop") << "mam.@example.com" << false;
        QTest::newRow("double stop in the domain") << "friend@example..com" << false;
        QTest::newRow("domain starts with a stop") << "friend@.example.com" << false;
        QTest::newRow("domain ends with a stop") << "friend@example.com." << false;
        QTest::newRow("label starts with a hyphen") << "friend@-example.com" << false;
        QTest::newRow("label ends with a hyphen") << "friend@example-.com" << false;
        QTest::newRow("underscore in the domain") << "friend@ex_ample.com" << false;
        QTest::newRow("space") << "friend @example.com" << false;
        // A line break inside an address could begin a header of its own in the message, as the
        // Bcc here would. The next two rows put the break at the very end, where a pattern closed
        // with $ would still match before a final line feed.
        QTest::newRow("line break") << "friend@example.com\nBcc: x@example.com" << false;
        QTest::newRow("trailing line break") << "friend@example.com\n" << false;
        QTest::newRow("carriage return") << "friend@example.com\r" << false;
        QTest::newRow("angle brackets") << "<friend@example.com>" << false;
        QTest::newRow("not ASCII") << QString::fromUtf8("siân@example.com") << false;
        QTest::newRow("name of 65") << QString(65, 'a') + "@example.com" << false;
        QTest::newRow("label of 64") << "friend@" + QString(64, 'a') + ".com" << false;
        QTest::newRow("too long") << QString("f") + QString(250, 'a') + "@example.com" << false;
        // The longest address accepted: 64 + 1 + 63 + 1 + 63 + 1 + 58 + 3 = 254. Its name of 64
        // and labels of 63 are also the longest allowed; the rows above go one beyond each.
        QTest::newRow("254 in all") << QString(64, 'a') + "@" + QString(63, 'b') + "." + QString(63, 'c') + "." +
                                           QString(58, 'd') + ".uk" << true;
    }
    void uploader_address_rule()
    {
        QFETCH(QString, address);
        QFETCH(bool, valid);
        QCOMPARE(EmailAttachment::is_valid_address(address), valid);
    }

    void invalid_address_fails_without_a_request()
    {
        Http http(5000);
        const QString file = photo_file("kelpo_001.jpg", jpeg_of_size(0));
        server_->log();
        const int before = int(posts().size());
        TraceCapture traces;
        // The recipient is wrong in the first send and the sender in the second, so both addresses
        // must be checked before the upload starts.
        QCOMPARE(send(http, server_->url(), "friend@example", SENDER, file).failed, 1);
        QCOMPARE(send(http, server_->url(), FRIEND, "mam@example.123", file).failed, 1);
        QVERIFY(traces.contains("invalid data"));
        QCOMPARE(posts().size(), before);
    }

    void replies_of_the_send_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<bool>("sent");
        // Only the single character 1 means sent. The reply is compared as it came, without
        // trimming, so a line break or a space around it counts as a failure.
        QTest::newRow("1") << QByteArray("1") << true;
        QTest::newRow("1 and a line break") << QByteArray("1\n") << false;
        QTest::newRow("space and 1") << QByteArray(" 1") << false;
        QTest::newRow("0") << QByteArray("0") << false;
        QTest::newRow("empty") << QByteArray() << false;
    }
    void replies_of_the_send()
    {
        QFETCH(QByteArray, reply);
        QFETCH(bool, sent);
        FaultPeer peer;
        // The upload reply is a list of variables. The fileName in it is what the uploader traces
        // and needs before it goes on to the send.
        peer.on("/php/upload.php", {FaultPeer::response("200 OK", "fileName=a1b2c3.jpg&size=1", "text/plain")});
        peer.on("/php/send.php", {FaultPeer::response("200 OK", reply, "text/plain")});
        Http http(5000);
        TraceCapture traces;
        const Outcome o = send(http, peer.url(), FRIEND, SENDER, photo_file("kelpo_002.jpg", jpeg_of_size(0)));
        QCOMPARE(o.success, sent ? 1 : 0);
        QCOMPARE(o.failed, sent ? 0 : 1);
        QCOMPARE(peer.requests, (QStringList{"POST /php/upload.php", "POST /php/send.php"}));
        QVERIFY(traces.contains("response.fileName: a1b2c3.jpg"));
        // The trace carries the reply itself after the colon; for the empty row the message simply
        // ends there.
        if (!sent)
            QVERIFY(traces.contains("An error occured while sending your mail: " + QString::fromUtf8(reply)));
    }

    void upload_reply_without_a_name_fails_at_once_data()
    {
        QTest::addColumn<QByteArray>("response");
        QTest::newRow("empty") << FaultPeer::response("200 OK", "", "text/plain");
        QTest::newRow("no fileName") << FaultPeer::response("200 OK", "name=a1b2c3.jpg", "text/plain");
        QTest::newRow("not variables") << FaultPeer::response("200 OK", "<html>oops</html>", "text/html");
        // The only row with an error status; the other three are 200 replies from which no file
        // name can be read.
        QTest::newRow("refused") << FaultPeer::response("415 Unsupported Media Type", "error=not_jpeg", "text/plain");
    }
    void upload_reply_without_a_name_fails_at_once()
    {
        QFETCH(QByteArray, response);
        FaultPeer peer;
        peer.on("/php/upload.php", {response});
        // Would answer with success if it were asked, so an uploader that went on without a name
        // would show up as sent, and as a second request.
        peer.on("/php/send.php", {FaultPeer::response("200 OK", "1", "text/plain")});
        Http http(5000);
        const Outcome o = send(http, peer.url(), FRIEND, SENDER, photo_file("kelpo_003.jpg", jpeg_of_size(0)));
        QCOMPARE(o.failed, 1);
        QCOMPARE(o.success, 0);
        QCOMPARE(peer.requests, QStringList{"POST /php/upload.php"});
    }

    void connection_closed_without_a_reply_is_not_sent_again_data()
    {
        QTest::addColumn<QString>("closing");
        QTest::addColumn<bool>("reset");
        QTest::newRow("upload, closed") << "/php/upload.php" << false;
        QTest::newRow("upload, reset") << "/php/upload.php" << true;
        QTest::newRow("send, closed") << "/php/send.php" << false;
        QTest::newRow("send, reset") << "/php/send.php" << true;
    }
    // The peer has read the whole request before it hangs up, so the request may already have
    // taken effect. Repeating it could store the photo or mail the friend twice; the uploader has
    // to report failure instead.
    void connection_closed_without_a_reply_is_not_sent_again()
    {
        QFETCH(QString, closing);
        QFETCH(bool, reset);
        FaultPeer peer;
        FaultPeer::Reply named{FaultPeer::response("200 OK", "fileName=a1b2c3.jpg", "text/plain")};
        named.whole_request = true;
        // The normal upload reply, needed to reach the send in the send rows. In the upload rows
        // the later on() for the same path takes its place.
        peer.on("/php/upload.php", named);
        // The whole request read, then the connection ends with no reply at all.
        FaultPeer::Reply none;
        none.whole_request = true;
        // Zero bytes of reply, then a reset. The closed rows leave this unset and end the
        // connection in the ordinary way.
        if (reset)
            none.reset_after = 0;
        peer.on(closing, none);
        Http http(5000);
        const Outcome o = send(http, peer.url(), FRIEND, SENDER, photo_file("kelpo_005.jpg", jpeg_of_size(300000)));
        QCOMPARE(o.failed, 1);
        QCOMPARE(o.success, 0);
        // Time for a request sent again on its own to arrive.
        QTest::qWait(300);
        QCOMPARE(peer.requests.count("POST " + closing), 1);
        // A failed upload stops there with one request; a failed send comes after a good upload,
        // which makes two.
        QCOMPARE(peer.requests.size(), closing.endsWith("upload.php") ? 1 : 2);
    }

    void server_that_never_answers_ends_in_failure_data()
    {
        QTest::addColumn<QString>("silent");
        QTest::newRow("upload") << "/php/upload.php";
        QTest::newRow("send") << "/php/send.php";
    }
    void server_that_never_answers_ends_in_failure()
    {
        QFETCH(QString, silent);
        FaultPeer peer;
        peer.on("/php/upload.php", {FaultPeer::response("200 OK", "fileName=a1b2c3.jpg", "text/plain")});
        peer.on("/php/send.php", {FaultPeer::response("200 OK", "1", "text/plain")});
        FaultPeer::Reply never{FaultPeer::response("200 OK", "1", "text/plain")};
        // Stalls before the first byte, so the client gets nothing although the connection stays
        // open.
        never.stall_after = 0;
        peer.on(silent, never);
        ManualClock clock;
        Http http(60000); // the idle timeout stays out of the way; the deadline ends it
        http.set_deadline(clock, 30000);
        const Outcome o = send(http, peer.url(), FRIEND, SENDER, photo_file("kelpo_004.jpg", jpeg_of_size(0)), "no", [&] {
            // The clock moves only when the silent request has reached the peer, which for the
            // send row is after the upload was answered. Should it never arrive, QVERIFY leaves
            // just this lambda and the clock stands still.
            QVERIFY(QTest::qWaitFor([&] { return peer.requests.contains("POST " + silent); }, 10000));
            // Reaches the 30000 ms deadline in one step, so the test needs no real half minute.
            clock.advance(30000);
        });
        QCOMPARE(o.failed, 1);
        QCOMPARE(o.success, 0);
    }
};

// A core application is enough: it supplies the event loop for the network, and QImage needs no
// GUI application.
QTEST_GUILESS_MAIN(TestEmailAttachment)
#include "test_email_attachment.moc"
