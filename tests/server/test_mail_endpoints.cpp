// The photo e-mail endpoints, php/upload.php and php/send.php, on the real
// server: messages written to the outbox, or sent to a real SMTP listener
// on 127.0.0.1 (tests/server/mail_tool.py on Debian's python3-aiosmtpd).
// Every message is read back by Python's own e-mail parser.

#include "mail/address.h"
#include "mail/jpeg.h"
#include "mail/mail_queue.h"
#include "mail/outbox.h"
#include "mail/upload_store.h"

#include "server_client.h"
#include "test_store.h"
#include "support/jpeg_padding.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QUrl>
#include <QTcpServer>
#include <QtTest>

#include <sodium.h>

namespace mail = pib::mail;

namespace {

using Fields = FormFieldList;

struct Part {
    QByteArray name;
    QByteArray filename;
    QByteArray data;
};

// A real JPEG of exactly `size` bytes (at least ~700): a small picture,
// padded with comment segments after the start-of-image marker.
QByteArray jpeg_of_size(int size)
{
    QImage image(64, 48, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, qRgb(x * 4, y * 5, 200));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 90);
    return padded_jpeg(bytes, size);
}

const QByteArray photo = jpeg_of_size(0);

QByteArray multipart(const QList<Part>& parts, const QByteArray& boundary)
{
    QByteArray body;
    for (const Part& part : parts) {
        body += "--" + boundary + "\r\nContent-Disposition: form-data; name=\"" + part.name + "\"";
        if (!part.filename.isEmpty())
            body += "; filename=\"" + part.filename + "\"\r\nContent-Type: image/jpeg";
        body += "\r\n\r\n" + part.data + "\r\n";
    }
    return body + "--" + boundary + "--\r\n";
}

Reply upload_parts(int port, const QList<Part>& parts, const QByteArray& from = "127.0.0.1")
{
    // Quoted, as Qt's multipart writer sends it.
    const QByteArray boundary = "boundary_.oOo._test";
    const QByteArray body = multipart(parts, boundary);
    return http_from(from, port, "POST", "/php/upload.php",
                     {"Content-Type: multipart/form-data; boundary=\"" + boundary + "\"",
                      "Content-Length: " + QByteArray::number(body.size())},
                     body);
}

Reply upload(int port, const QByteArray& bytes, const QByteArray& from = "127.0.0.1")
{
    return upload_parts(port, {{"Filedata", "kelpo_042.jpg", bytes}}, from);
}

QByteArray uploaded_name(const Reply& reply)
{
    return reply.body.startsWith("fileName=") ? reply.body.mid(9) : QByteArray();
}

Reply send(int port, const Fields& fields)
{
    return post_form(port, "/php/send.php", url_encoded(fields));
}

const QByteArray welsh_subject = "Pib / Edrych ar hwn... Dŵr a gŵyl ŷd — llun gan Siân, " + QByteArray(60, 'x');

Fields send_fields(const QByteArray& attachment, const QByteArray& kelpo = "no")
{
    return {{"to_email", "friend@example.com"}, {"from_email", "child.one@example.org"},
            {"message", "Edrych ar fy llun i! ŵ ŷ"}, {"subject", welsh_subject},
            {"attachment", attachment}, {"include_kelpo", kelpo}};
}

Fields with(Fields fields, const QByteArray& name, const QByteArray& value)
{
    for (auto& field : fields)
        if (field.first == name)
            field.second = value;
    return fields;
}

Fields without(Fields fields, const QByteArray& name)
{
    fields.removeIf([&](const auto& field) { return field.first == name; });
    return fields;
}

QStringList files_in(const QString& folder)
{
    QStringList out;
    for (const QString& name : QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name))
        out << QDir(folder).filePath(name);
    return out;
}

// Every message of `files`, as Python's e-mail parser reads it.
QJsonArray parse_mail(const QStringList& files)
{
    QProcess parser;
    parser.start(QStringLiteral(PIB_PYTHON), QStringList{PIB_MAIL_TOOL, "parse"} + files);
    if (!parser.waitForFinished(guard_ms) || parser.exitCode() != 0) {
        qWarning("%s", parser.readAllStandardError().constData());
        return {};
    }
    return QJsonDocument::fromJson(parser.readAllStandardOutput()).array();
}

// An SMTP listener on 127.0.0.1 that stores what it receives.
class SmtpSink {
public:
    bool start(const QString& folder, int port = 0)
    {
        folder_ = folder;
        process_.start(QStringLiteral(PIB_PYTHON), {PIB_MAIL_TOOL, "smtp", folder, QString::number(port)});
        if (!process_.waitForStarted(guard_ms))
            return false;
        while (!process_.canReadLine() && process_.waitForReadyRead(guard_ms)) {
        }
        const QByteArray line = process_.readLine().trimmed();
        if (!line.startsWith("listening "))
            qWarning("%s", process_.readAllStandardError().constData());
        port_ = line.startsWith("listening ") ? line.mid(10).toInt() : 0;
        return port_ > 0;
    }
    ~SmtpSink()
    {
        process_.kill();
        process_.waitForFinished(guard_ms);
    }
    QStringList messages() const
    {
        return files_in(folder_).filter(QRegularExpression("\\.eml$"));
    }
    // Waits until `count` messages and their envelopes have come.
    QStringList wait_for(int count) const
    {
        const bool came = QTest::qWaitFor(
            [&] { return files_in(folder_).filter(QRegularExpression("\\.json$")).size() >= count; }, guard_ms);
        return came ? messages() : QStringList();
    }
    QJsonObject envelope(const QString& message) const
    {
        QFile file(QString(message).replace(".eml", ".json"));
        return file.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(file.readAll()).object() : QJsonObject();
    }
    int port_ = 0;

private:
    QString folder_;
    QProcess process_;
};

// The .eml files of an outbox once `count` of them are there, whole (no
// temporary file beside them).
QStringList delivered(const QString& folder, int count)
{
    const bool whole = QTest::qWaitFor(
        [&] { return files_in(folder).size() == count && files_in(folder).filter(".eml").size() == count; }, guard_ms);
    return whole ? files_in(folder) : QStringList();
}

// The uploads waiting in the store of a server's state folder: name, bytes.
QMap<QByteArray, QByteArray> stored_uploads(const QString& state)
{
    QMap<QByteArray, QByteArray> out;
    auto db = open_test_store(state);
    if (!db)
        return out;
    const pib::store::Result rows = db->transact(pib::store::Database::Mode::Read, [](pib::store::Connection& c) {
        return c.exec("SELECT name, photo FROM uploads");
    });
    for (std::size_t i = 0; i < rows.size(); ++i)
        out.insert(QByteArray::fromStdString(rows.text(i, 0)), QByteArray::fromStdString(rows.text(i, 1)));
    return out;
}

// Messages waiting in the mail queue of a server's state folder.
int queued_messages(const QString& state)
{
    auto db = open_test_store(state);
    return db ? int(db->transact(pib::store::Database::Mode::Read, [](pib::store::Connection& c) {
        return c.exec("SELECT COUNT(*) FROM mail_queue").integer(0, 0);
    }))
              : -1;
}

// The temporary files in `folder` (spooled bodies) and their bytes in all.
QPair<int, qint64> temporary_files(const QString& folder)
{
    QPair<int, qint64> out{0, 0};
    for (const QFileInfo& file : QDir(folder).entryInfoList({".tmp-*"}, QDir::Files | QDir::Hidden)) {
        ++out.first;
        out.second += file.size();
    }
    return out;
}

// Waits until the server's standard error has said `text`; all it said so far in `err`.
bool wait_for_error(Server& server, QString& err, const QString& text)
{
    return QTest::qWaitFor(
        [&] {
            err += QString::fromUtf8(server.process_.readAllStandardError());
            return err.contains(text);
        },
        guard_ms);
}

// A port on 127.0.0.1 that nobody listens on (for now).
int free_port()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost);
    return probe.serverPort();
}

// Checks one parsed message against what was sent.
void verify_message(const QJsonObject& mail, const QString& to)
{
    const QJsonObject headers = mail["headers"].toObject();
    QCOMPARE(mail["defects"].toArray().size(), 0);
    QCOMPARE(headers["to"].toString(), to);
    QCOMPARE(headers["from"].toString(), QString("Pib <pib@test.example>"));
    QCOMPARE(headers["reply-to"].toString(), QString("child.one@example.org"));
    QCOMPARE(headers["subject"].toString(), QString::fromUtf8(welsh_subject));
    QVERIFY(!headers["date"].toString().isEmpty());
    QVERIFY(headers["message-id"].toString().endsWith("@test.example>"));
    QVERIFY(mail["text"].toString().contains(QString::fromUtf8("Edrych ar fy llun i! ŵ ŷ")));
    const QJsonArray attachments = mail["attachments"].toArray();
    QCOMPARE(attachments.size(), 1);
    QCOMPARE(attachments[0]["content_type"].toString(), QString("image/jpeg"));
    QCOMPARE(attachments[0]["filename"].toString(), QString("pib-photo.jpg"));
    QCOMPARE(QByteArray::fromBase64(attachments[0]["base64"].toString().toLatin1()), photo);
}

} // namespace

class MailEndpointsTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void photoAddressRule_data();
    void photoAddressRule();
    void jpegCheck_data();
    void jpegCheck();

    void sendsThroughTheOutbox_data();
    void sendsThroughTheOutbox();
    void messageLinesAreText_data();
    void messageLinesAreText();
    void subjectReadsAsTyped_data();
    void subjectReadsAsTyped();
    void uploadRefusals_data();
    void uploadRefusals();
    void sendRefusals_data();
    void sendRefusals();
    void rateLimitPerClient();
    void clientNamedByATrustedProxy();
    void waitingUploadsPerClient();
    void refusesToStart_data();
    void refusesToStart();
    void stateIsPrivate();
    void killedRunsLeftoversGo();
    void outboxKeepsMessagesForASetTime();
    void outboxExpiresAtStart();
    void uploadsDoNotWaitForSignIns();
    void uploadsInFlightAreBounded();

    void sendsBySmtp();
    void smtpFailures_data();
    void smtpFailures();
    void relayBackUpGetsTheMail();
    void silentRelayDoesNotHoldTheAnswer();
    void queueOutlivesARestart();

private:
    QString path(const QString& name) const { return dir_.filePath(name); }
    QString outbox() const { return path("state/outbox"); }
    QStringList server_arguments(const QString& state, const QStringList& extra = {}) const
    {
        return QStringList{"--port", "0", "--content", path("content"), "--state-dir", state,
                           "--mail-from", "pib@test.example", "--studio-address", "studio@test.example"} +
               extra;
    }

    QTemporaryDir dir_;
    Server server_; // the outbox; rate limits out of the way
};

void MailEndpointsTest::initTestCase()
{
    QVERIFY(dir_.isValid());
    QVERIFY(sodium_init() >= 0);
    QVERIFY(mail::is_jpeg(std::string_view(photo.constData(), photo.size())));
    QVERIFY(QDir().mkpath(path("content/xml")));
    QVERIFY(server_.start(server_arguments(path("state"), {"--mail-rate", "100000"})));
}

void MailEndpointsTest::init()
{
    for (const QString& file : files_in(outbox()))
        QFile::remove(file);
    if (auto db = open_test_store(path("state")))
        db->transact(pib::store::Database::Mode::Write,
                     [](pib::store::Connection& c) { c.exec("DELETE FROM uploads"); });
}

void MailEndpointsTest::photoAddressRule_data()
{
    QTest::addColumn<QByteArray>("address");
    QTest::addColumn<bool>("valid");

    QTest::newRow("plain") << QByteArray("friend@example.com") << true;
    QTest::newRow("upper case") << QByteArray("Friend@Example.COM") << true;
    QTest::newRow("dots, hyphens, underscores") << QByteArray("ab.cd-ef_g@x-y.example.org") << true;
    QTest::newRow("two dots after the at") << QByteArray("ab@mail.example.co.uk") << true;
    QTest::newRow("six-letter ending") << QByteArray("ab@example.museum") << true;
    QTest::newRow("cymru") << QByteArray("mam-gu@ysgol.example.cymru") << true;
    QTest::newRow("wales") << QByteArray("taid@example.wales") << true;
    QTest::newRow("plus") << QByteArray("ab+lluniau@example.com") << true;
    QTest::newRow("one character before the at") << QByteArray("a@example.com") << true;
    QTest::newRow("starts with a digit") << QByteArray("1ab@example.com") << true;
    QTest::newRow("one character between at and the only dot") << QByteArray("ab@c.uk") << true;
    QTest::newRow("domain with an underscore") << QByteArray("ab@_x.co") << false;
    QTest::newRow("one-letter ending") << QByteArray("ab@example.c") << false;
    QTest::newRow("ending in a digit") << QByteArray("ab@example.c1") << false;
    QTest::newRow("digit-only ending") << QByteArray("ab@example.123") << false;
    QTest::newRow("no dot after the at") << QByteArray("ab@examplecom") << false;
    QTest::newRow("two dots together") << QByteArray("ab@example..com") << false;
    QTest::newRow("two dots together before the at") << QByteArray("a..b@example.com") << false;
    QTest::newRow("label ending in a hyphen") << QByteArray("ab@example-.com") << false;
    QTest::newRow("empty name") << QByteArray("@example.com") << false;
    QTest::newRow("two ats") << QByteArray("ab@cd@example.com") << false;
    QTest::newRow("space") << QByteArray("a b@example.com") << false;
    QTest::newRow("header after a line break") << QByteArray("ab@example.com\r\nBcc: x@example.com") << false;
    QTest::newRow("non-ASCII") << QByteArray("siân@example.com") << false;
    QTest::newRow("empty") << QByteArray() << false;
    QTest::newRow("254 bytes") << QByteArray(64, 'a') + "@" + QByteArray(63, 'b') + "." + QByteArray(63, 'c') + "." +
                                      QByteArray(58, 'd') + ".uk"
                               << true;
    QTest::newRow("255 bytes") << QByteArray(64, 'a') + "@" + QByteArray(63, 'b') + "." + QByteArray(63, 'c') + "." +
                                      QByteArray(59, 'd') + ".uk"
                               << false;
    QTest::newRow("label of 64") << QByteArray("ab@" + QByteArray(64, 'x') + ".com") << false;
}

void MailEndpointsTest::photoAddressRule()
{
    QFETCH(QByteArray, address);
    QFETCH(bool, valid);
    QCOMPARE(mail::is_photo_address(std::string_view(address.constData(), address.size())), valid);
}

void MailEndpointsTest::jpegCheck_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("jpeg");

    QTest::newRow("a JPEG") << photo << true;
    QTest::newRow("a padded JPEG") << jpeg_of_size(100000) << true;
    QTest::newRow("PNG signature") << QByteArray("\x89PNG\r\n\x1a\n" + QByteArray(100, 'x')) << false;
    QTest::newRow("text") << QByteArray("<?php echo 'hi'; ?>") << false;
    QTest::newRow("JPEG start only") << photo.left(200) << false;
    QTest::newRow("start and end markers only") << QByteArray("\xff\xd8\xff\xd9") << false;
    QTest::newRow("markers around junk") << QByteArray("\xff\xd8" + QByteArray(100, 'x') + "\xff\xd9") << false;
    QByteArray overrun = photo;
    overrun[4] = char(0xff); // the first segment's length now runs past the end
    QTest::newRow("segment longer than the file") << overrun << false;
    QTest::newRow("empty") << QByteArray() << false;

    // The frame header's height and width, rewritten in a real JPEG.
    const auto sized = [](int width, int height) {
        QByteArray bytes = photo;
        const qsizetype frame = bytes.indexOf("\xff\xc0");
        bytes[frame + 5] = char(height >> 8);
        bytes[frame + 6] = char(height & 0xff);
        bytes[frame + 7] = char(width >> 8);
        bytes[frame + 8] = char(width & 0xff);
        return bytes;
    };
    QTest::newRow("1080 x 1920") << sized(1080, 1920) << true;
    QTest::newRow("8192 x 4096") << sized(8192, 4096) << true;
    QTest::newRow("65,500 x 65,500") << sized(65500, 65500) << false;
    QTest::newRow("8193 wide") << sized(8193, 100) << false;
    QTest::newRow("8192 x 8192") << sized(8192, 8192) << false;
    QTest::newRow("height given later") << sized(640, 0) << false;
    QByteArray two_frames = photo;
    const qsizetype frame = photo.indexOf("\xff\xc0");
    const qsizetype frame_length = (uchar(photo[frame + 2]) << 8 | uchar(photo[frame + 3])) + 2;
    two_frames.insert(frame, photo.mid(frame, frame_length));
    QTest::newRow("two frames") << two_frames << false;
}

void MailEndpointsTest::jpegCheck()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, jpeg);
    QCOMPARE(mail::is_jpeg(std::string_view(bytes.constData(), bytes.size())), jpeg);
}

void MailEndpointsTest::sendsThroughTheOutbox_data()
{
    QTest::addColumn<QByteArray>("kelpo");
    QTest::addColumn<QStringList>("recipients");

    QTest::newRow("friend only") << QByteArray("no") << QStringList{"friend@example.com"};
    QTest::newRow("studio copy") << QByteArray("yes") << QStringList{"friend@example.com", "studio@test.example"};
}

void MailEndpointsTest::sendsThroughTheOutbox()
{
    QFETCH(QByteArray, kelpo);
    QFETCH(QStringList, recipients);
    const QStringList content_before = QDir(path("content")).entryList(QDir::AllEntries | QDir::Hidden);
    const qsizetype log_before = server_.lines().size();

    const Reply uploaded = upload(server_.port_, photo);
    QCOMPARE(uploaded.status, 200);
    const QByteArray name = uploaded_name(uploaded);
    QVERIFY2(QRegularExpression("^[0-9a-f]{32}\\.jpg$").match(QString::fromLatin1(name)).hasMatch(), uploaded.body);
    QCOMPARE(stored_uploads(path("state")).keys(), QList<QByteArray>{name});

    const Reply sent = send(server_.port_, send_fields(name, kelpo));
    QCOMPARE(sent.status, 200);
    QCOMPARE(sent.body, QByteArray("1"));
    QVERIFY(stored_uploads(path("state")).isEmpty()); // the upload went with the send

    const QStringList messages = delivered(outbox(), int(recipients.size()));
    QCOMPARE(messages.size(), recipients.size());
    QVERIFY(messages.filter(QRegularExpression("\\.eml$")).size() == messages.size());
    const QJsonArray mails = parse_mail(messages);
    QCOMPARE(mails.size(), recipients.size());
    QStringList got;
    for (const QJsonValue& mail : mails) {
        got << mail["headers"]["to"].toString();
        verify_message(mail.toObject(), got.last());
        if (QTest::currentTestFailed())
            return;
    }
    got.sort();
    QCOMPARE(got, recipients);

    // The same upload cannot be sent twice.
    QCOMPARE(send(server_.port_, send_fields(name, kelpo)).body, QByteArray("unknown_attachment"));
    QCOMPARE(files_in(outbox()).size(), recipients.size());

    // Nothing written among the served files; the log holds no address.
    QCOMPARE(QDir(path("content")).entryList(QDir::AllEntries | QDir::Hidden), content_before);
    QVERIFY(server_.wait_for_lines(log_before + 3));
    const QStringList log = server_.lines().mid(log_before);
    QCOMPARE(log.first(), QString("POST /php/upload.php 200 %1").arg(uploaded.body.size()));
    QCOMPARE(log.at(1), QString("POST /php/send.php 200 1"));
    for (const QString& line : log)
        QVERIFY2(!line.contains('@') && !line.contains("example"), qPrintable(line));
}

void MailEndpointsTest::messageLinesAreText_data()
{
    QTest::addColumn<QByteArray>("message");
    QTest::newRow("line feeds") << QByteArray("Helo Nain!\nDyma fi.\n\nCariad, Siân");
    QTest::newRow("CRLF") << QByteArray("Helo Nain!\r\nDyma fi.\r\n\r\nCariad, Siân");
    QTest::newRow("lone CR") << QByteArray("Helo Nain!\rDyma fi.\r\rCariad, Siân");
    QTest::newRow("ending in a lone CR") << QByteArray("Helo Nain!\r");
    QTest::newRow("a header-like line") << QByteArray("Helo\r\nBcc: x@example.com\r\n\r\nDyma fi.");
}

void MailEndpointsTest::messageLinesAreText()
{
    QFETCH(QByteArray, message);
    const QByteArray name = uploaded_name(upload(server_.port_, photo));
    QVERIFY(!name.isEmpty());
    const Reply sent = send(server_.port_, with(send_fields(name), "message", message));
    QCOMPARE(sent.body, QByteArray("1"));
    const QJsonArray mails = parse_mail(delivered(outbox(), 1));
    QCOMPARE(mails.size(), 1);
    const QJsonObject mail = mails[0].toObject();
    QCOMPARE(mail["defects"].toArray().size(), 0);
    // Each line end of the message a CRLF of the text, and nothing of it in the headers.
    QString lines = QString::fromUtf8(message);
    lines.replace("\r\n", "\n").replace('\r', '\n');
    const QString text = mail["text"].toString();
    QCOMPARE(text.count("\r\n"), text.count('\r'));
    QCOMPARE(text.count("\r\n"), text.count('\n'));
    QVERIFY2(QString(text).replace("\r\n", "\n").startsWith(lines + "\n\n-- \n"), qPrintable(text));
    QVERIFY(!mail["headers"].toObject().contains("bcc"));
    QCOMPARE(mail["headers"]["to"].toString(), QString("friend@example.com"));
}

void MailEndpointsTest::subjectReadsAsTyped_data()
{
    QTest::addColumn<QByteArray>("subject");
    QTest::newRow("plain") << QByteArray("Helo Nain");
    QTest::newRow("like an encoded word") << QByteArray("=?UTF-8?B?SGVsbG8=?=");
    QTest::newRow("like one inside") << QByteArray("Llun =?UTF-8?Q?x?= i ti");
    QTest::newRow("Welsh") << QByteArray("Llun gan Siân — ŵ ŷ");
}

// The friend's mail reader shows the subject as it was typed, whatever it looks like.
void MailEndpointsTest::subjectReadsAsTyped()
{
    QFETCH(QByteArray, subject);
    const QByteArray name = uploaded_name(upload(server_.port_, photo));
    QVERIFY(!name.isEmpty());
    QCOMPARE(send(server_.port_, with(send_fields(name), "subject", subject)).body, QByteArray("1"));
    const QJsonArray mails = parse_mail(delivered(outbox(), 1));
    QCOMPARE(mails.size(), 1);
    QCOMPARE(mails[0]["headers"]["subject"].toString(), QString::fromUtf8(subject));
}

void MailEndpointsTest::uploadRefusals_data()
{
    QTest::addColumn<QList<Part>>("parts");
    QTest::addColumn<QByteArray>("contentType"); // empty: multipart
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");

    const QByteArray multi;
    QTest::newRow("2,047,999 bytes") << QList<Part>{{"Filedata", "kelpo_001.jpg", jpeg_of_size(2047999)}} << multi
                                     << 200 << QByteArray();
    QTest::newRow("2,048,000 bytes") << QList<Part>{{"Filedata", "kelpo_001.jpg", jpeg_of_size(2048000)}} << multi
                                     << 413 << QByteArray("error=too_large");
    QTest::newRow("3 MB") << QList<Part>{{"Filedata", "kelpo_001.jpg", jpeg_of_size(3000000)}} << multi << 413
                          << QByteArray("error=too_large");
    QTest::newRow("PNG named .jpg") << QList<Part>{{"Filedata", "kelpo_001.jpg", "\x89PNG\r\n\x1a\n" + QByteArray(500, 'x')}}
                                    << multi << 415 << QByteArray("error=not_jpeg");
    QTest::newRow("a script named .jpg") << QList<Part>{{"Filedata", "x.php.jpg", "<?php system($_GET['c']); ?>"}}
                                         << multi << 415 << QByteArray("error=not_jpeg");
    QTest::newRow("empty file") << QList<Part>{{"Filedata", "kelpo_001.jpg", QByteArray()}} << multi << 415
                                << QByteArray("error=not_jpeg");
    QTest::newRow("file under another field") << QList<Part>{{"photo", "kelpo_001.jpg", photo}} << multi << 400
                                              << QByteArray("error=no_file");
    QTest::newRow("two files") << QList<Part>{{"Filedata", "a.jpg", photo}, {"Filedata", "b.jpg", photo}} << multi
                               << 400 << QByteArray("error=no_file");
    QTest::newRow("not multipart") << QList<Part>{} << QByteArray("application/x-www-form-urlencoded") << 400
                                   << QByteArray("error=not_multipart");
    QTest::newRow("traversing file name") << QList<Part>{{"Filedata", "../../content/evil.jpg", photo}} << multi
                                          << 200 << QByteArray();
}

void MailEndpointsTest::uploadRefusals()
{
    QFETCH(QList<Part>, parts);
    QFETCH(QByteArray, contentType);
    QFETCH(int, status);
    QFETCH(QByteArray, body);

    const Reply reply = contentType.isEmpty()
                            ? upload_parts(server_.port_, parts)
                            : http(server_.port_, "POST", "/php/upload.php",
                                   {"Content-Type: " + contentType, "Content-Length: 11"}, "Filedata=ab");
    QCOMPARE(reply.status, status);
    if (status == 200) {
        // Stored under the server's name, whatever the client called it.
        const QMap<QByteArray, QByteArray> stored = stored_uploads(path("state"));
        QCOMPARE(stored.keys(), QList<QByteArray>{uploaded_name(reply)});
        QCOMPARE(stored.first(), parts.first().data);
    } else {
        QCOMPARE(reply.body, body);
        QVERIFY(stored_uploads(path("state")).isEmpty());
    }
    QVERIFY(!QFile::exists(path("content/evil.jpg")));
}

void MailEndpointsTest::sendRefusals_data()
{
    QTest::addColumn<Fields>("fields"); // "NAME" stands for the upload's name
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");

    const Fields good = send_fields("NAME");
    QTest::newRow("no to_email") << without(good, "to_email") << 400 << QByteArray("missing_field");
    QTest::newRow("no include_kelpo") << without(good, "include_kelpo") << 400 << QByteArray("missing_field");
    QTest::newRow("no attachment") << without(good, "attachment") << 400 << QByteArray("missing_field");
    QTest::newRow("friend: no dot after the at") << with(good, "to_email", "friend@example") << 400
                                                          << QByteArray("invalid_address");
    QTest::newRow("sender: digit-only ending") << with(good, "from_email", "child@example.123") << 400
                                                 << QByteArray("invalid_address");
    QTest::newRow("friend: header injection") << with(good, "to_email", "friend@example.com\r\nBcc: x@example.com")
                                              << 400 << QByteArray("invalid_address");
    QTest::newRow("subject: header injection") << with(good, "subject", "Hi\r\nBcc: victim@example.com") << 400
                                               << QByteArray("invalid_field");
    QTest::newRow("subject: bare line feed") << with(good, "subject", "Hi\nBcc: victim@example.com") << 400
                                             << QByteArray("invalid_field");
    QTest::newRow("message: control character") << with(good, "message", "one\x01two") << 400
                                                 << QByteArray("invalid_field");
    QTest::newRow("message: not UTF-8") << with(good, "message", "caf\xe9") << 400 << QByteArray("invalid_field");
    QTest::newRow("include_kelpo: line break") << with(good, "include_kelpo", "yes\r\nBcc: x@example.com") << 400
                                               << QByteArray("invalid_field");
    QTest::newRow("include_kelpo: neither") << with(good, "include_kelpo", "maybe") << 400
                                            << QByteArray("invalid_field");
    QTest::newRow("subject: too long") << with(good, "subject", QByteArray(300, 's')) << 400
                                       << QByteArray("invalid_field");
    QTest::newRow("subject: not UTF-8") << with(good, "subject", "caf\xe9") << 400 << QByteArray("invalid_field");
    QTest::newRow("attachment: traversal") << with(good, "attachment", "../../content/xml") << 400
                                           << QByteArray("invalid_attachment");
    QTest::newRow("attachment: absolute path") << with(good, "attachment", "/etc/passwd") << 400
                                               << QByteArray("invalid_attachment");
    QTest::newRow("attachment: the name and more") << with(good, "attachment", "NAME/../NAME") << 400
                                                   << QByteArray("invalid_attachment");
    QTest::newRow("attachment: unknown") << with(good, "attachment", QByteArray(32, 'a') + ".jpg") << 404
                                         << QByteArray("unknown_attachment");
}

void MailEndpointsTest::sendRefusals()
{
    QFETCH(Fields, fields);
    QFETCH(int, status);
    QFETCH(QByteArray, body);

    const QByteArray name = uploaded_name(upload(server_.port_, photo));
    QVERIFY(!name.isEmpty());
    for (auto& field : fields)
        field.second.replace("NAME", name);
    const Reply reply = send(server_.port_, fields);
    QCOMPARE(reply.status, status);
    QCOMPARE(reply.body, body);
    QVERIFY(files_in(outbox()).isEmpty());
    QCOMPARE(stored_uploads(path("state")).size(), 1); // still there for a corrected send

    // Not a form at all.
    const QByteArray boundary = "b";
    const QByteArray parts = multipart({{"to_email", {}, "friend@example.com"}}, boundary);
    QCOMPARE(http(server_.port_, "POST", "/php/send.php",
                  {"Content-Type: multipart/form-data; boundary=b", "Content-Length: " + QByteArray::number(parts.size())},
                  parts)
                 .status,
             415);
    // Larger than any form of the app.
    QCOMPARE(send(server_.port_, with(send_fields(name), "message", QByteArray(20000, 'm'))).status, 413);

    const Reply fixed = send(server_.port_, send_fields(name));
    QCOMPARE(fixed.body, QByteArray("1"));
    QCOMPARE(delivered(outbox(), 1).size(), 1);
}

void MailEndpointsTest::rateLimitPerClient()
{
    Server server;
    QVERIFY(server.start(server_arguments(path("limited"), {"--mail-rate", "2"})));

    QCOMPARE(upload(server.port_, photo).status, 200);
    QCOMPARE(upload(server.port_, "not a photo").status, 415); // refusals count too
    const Reply limited = upload(server.port_, photo);
    QCOMPARE(limited.status, 429);
    QCOMPARE(limited.body, QByteArray("error=rate_limited"));
    QVERIFY(limited.header("retry-after").toInt() > 0);
    QCOMPARE(stored_uploads(path("limited")).size(), 1);

    // Sends have their own allowance.
    const Fields fields = send_fields(QByteArray(32, 'a') + ".jpg");
    QCOMPARE(send(server.port_, fields).status, 404);
    QCOMPARE(send(server.port_, fields).status, 404);
    const Reply sent = send(server.port_, fields);
    QCOMPARE(sent.status, 429);
    QCOMPARE(sent.body, QByteArray("rate_limited"));
}

// Behind nginx every request comes from the loopback: the client is the address a trusted
// proxy names in X-Real-IP, and the header is ignored from anyone else.
void MailEndpointsTest::clientNamedByATrustedProxy()
{
    Server server;
    QVERIFY(server.start(server_arguments(path("proxied"), {"--mail-rate", "1", "--trusted-proxy", "127.0.0.2"})));
    const Fields fields = send_fields(QByteArray(32, 'a') + ".jpg");
    auto send_as = [&](const QByteArray& peer, const QByteArray& client) {
        const QByteArray body = url_encoded(fields);
        return http_from(peer, server.port_, "POST", "/php/send.php",
                         {"Content-Type: application/x-www-form-urlencoded",
                          "Content-Length: " + QByteArray::number(body.size()), "X-Real-IP: " + client},
                         body)
            .status;
    };
    QCOMPARE(send_as("127.0.0.2", "192.0.2.1"), 404);
    QCOMPARE(send_as("127.0.0.2", "192.0.2.2"), 404); // another client
    QCOMPARE(send_as("127.0.0.2", "192.0.2.1"), 429);
    QCOMPARE(send_as("127.0.0.2", "not an address"), 404); // the proxy itself
    QCOMPARE(send_as("127.0.0.3", "192.0.2.3"), 404);      // untrusted: its own address
    QCOMPARE(send_as("127.0.0.3", "192.0.2.4"), 429);
}

// Eight uploads from one client address may wait for their send; the next
// is refused until one goes, while other addresses upload as before.
void MailEndpointsTest::waitingUploadsPerClient()
{
    QList<QByteArray> names;
    for (int i = 0; i < 8; ++i) {
        const Reply reply = upload(server_.port_, photo, "127.0.0.2");
        QCOMPARE(reply.status, 200);
        names << uploaded_name(reply);
    }
    const Reply ninth = upload(server_.port_, photo, "127.0.0.2");
    QCOMPARE(ninth.status, 429);
    QCOMPARE(ninth.body, QByteArray("error=rate_limited"));
    const int wait = ninth.header("retry-after").toInt();
    QVERIFY2(wait > 3500 && wait <= 3600, ninth.header("retry-after")); // when its first expires
    QCOMPARE(upload(server_.port_, photo, "127.0.0.3").status, 200);

    QCOMPARE(send(server_.port_, send_fields(names.first())).body, QByteArray("1"));
    QCOMPARE(upload(server_.port_, photo, "127.0.0.2").status, 200);
    QCOMPARE(upload(server_.port_, photo, "127.0.0.2").status, 429);
    QCOMPARE(delivered(outbox(), 1).size(), 1);

    // 256 wait in all, from 32 addresses: the next address waits for the oldest to be two
    // minutes old, when the oldest unsent ones make room.
    Server fresh;
    QVERIFY(fresh.start(server_arguments(path("waiting"), {"--mail-rate", "100000"})));
    for (int address = 1; address <= 32; ++address)
        for (int i = 0; i < 8; ++i)
            QCOMPARE(upload(fresh.port_, photo, "127.0.1." + QByteArray::number(address)).status, 200);
    const Reply full = upload(fresh.port_, photo, "127.0.2.1");
    QCOMPARE(full.status, 503);
    QCOMPARE(full.body, QByteArray("error=busy"));
    const int room = full.header("retry-after").toInt();
    QVERIFY2(room > 0 && room <= 120, full.header("retry-after"));
}

void MailEndpointsTest::refusesToStart_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("message");

    const QString content = path("content");
    auto args = [&](const QStringList& extra) { return QStringList{"--port", "0", "--content", content} + extra; };
    QTest::newRow("state inside a served folder") << args({"--state-dir", content + "/state"}) << "overlaps";
    QTest::newRow("state holding a served folder") << args({"--state-dir", path("")}) << "overlaps";
    QTest::newRow("outbox inside a served folder")
        << args({"--state-dir", path("s"), "--outbox", content + "/xml/mail"}) << "overlaps";
    QTest::newRow("password in the SMTP address")
        << args({"--state-dir", path("s"), "--smtp-url", "smtp://me:secret@127.0.0.1:25"}) << "PIB_SMTP_PASSWORD";
    QTest::newRow("not an SMTP address") << args({"--state-dir", path("s"), "--smtp-url", "http://127.0.0.1/"})
                                         << "bad SMTP address";
    QTest::newRow("SMTP and outbox") << args({"--state-dir", path("s"), "--smtp-url", "smtp://127.0.0.1:25",
                                              "--outbox", path("o")})
                                     << "exclude each other";
    QTest::newRow("sender with a line break") << args({"--state-dir", path("s"), "--mail-from", "a@b\r\nBcc: c@d"})
                                              << "--mail-from";
    QTest::newRow("no expiry") << args({"--state-dir", path("s"), "--upload-expiry", "0"}) << "upload expiry";
    QTest::newRow("no outbox expiry") << args({"--state-dir", path("s"), "--outbox-expiry", "0"}) << "outbox expiry";
    QTest::newRow("outbox kept past a year") << args({"--state-dir", path("s"), "--outbox-expiry", "31622401"})
                                             << "outbox expiry";
    QTest::newRow("no rate") << args({"--state-dir", path("s"), "--mail-rate", "0"}) << "mail rate";
    QTest::newRow("no delivery tries") << args({"--state-dir", path("s"), "--mail-attempts", "0"}) << "mail attempts";
    QTest::newRow("retry past an hour") << args({"--state-dir", path("s"), "--mail-retry", "3601"}) << "mail retry";
    QTest::newRow("no body budget") << args({"--state-dir", path("s"), "--body-budget", "0"}) << "--body-budget";
    QTest::newRow("body budget past 64 GiB") << args({"--state-dir", path("s"), "--body-budget", "65537"})
                                             << "--body-budget";
    QTest::newRow("address budget without room for an upload")
        << args({"--state-dir", path("s"), "--address-body-budget", "2"}) << "one photo upload must fit";
}

void MailEndpointsTest::refusesToStart()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, message);

    Server server;
    server.process_.start(PIB_SERVER_BIN, arguments);
    QVERIFY(server.finish());
    QCOMPARE(server.process_.exitCode(), 1);
    const QString error = QString::fromUtf8(server.process_.readAllStandardError());
    QVERIFY2(error.contains(message), qPrintable(error));
    QVERIFY2(!error.contains("secret"), qPrintable(error));
    QVERIFY(server.lines().isEmpty());
    QVERIFY(!QFile::exists(path("content/state")));
}

namespace {
// A file in `folder` last changed at `when`.
bool write_dated(const QString& folder, const QString& name, const QDateTime& when)
{
    QDir().mkpath(folder);
    QFile file(folder + "/" + name);
    // Written out before the time is set: a later flush would make it now.
    return file.open(QIODevice::WriteOnly) && file.write("message") == 7 && file.flush() &&
           file.setFileTime(when, QFileDevice::FileModificationTime);
}
} // namespace

// The outbox keeps a message for the set time only, by the settable clock: each sweep deletes
// the messages older than that, and only the outbox's own (its names, regular files); the
// first sweep comes with the start, the next ones by themselves.
void MailEndpointsTest::outboxKeepsMessagesForASetTime()
{
    using namespace std::chrono_literals;
    QTemporaryDir dir;
    const QString outbox = dir.filePath("outbox");
    const QDateTime written = QDateTime::fromSecsSinceEpoch(1'750'000'000, Qt::UTC);
    QVERIFY(write_dated(outbox, "20250615-100000-0a1b2c3d.eml", written));
    QVERIFY(write_dated(outbox, "20250618-100000-4e5f6a7b.eml", written.addDays(3)));
    // Not the outbox's own messages: other names, a link, a folder.
    QVERIFY(write_dated(outbox, "notes.eml", written));
    QVERIFY(write_dated(outbox, "20250615-100000-not-hex.eml", written));
    QVERIFY(write_dated(outbox, "20250615-100000-0a1b.txt", written));
    QVERIFY(write_dated(dir.filePath("elsewhere"), "kept.txt", written));
    QVERIFY(QFile::link(dir.filePath("elsewhere/kept.txt"), outbox + "/20250615-100000-00.eml"));
    QVERIFY(QDir().mkpath(outbox + "/20250615-100000-11.eml"));

    std::atomic<long long> now_s{written.toSecsSinceEpoch()};
    const auto now = [&now_s] { return mail::OutboxKeeper::Clock::from_time_t(std::time_t(now_s.load())); };
    mail::OutboxKeeper keeper(outbox.toStdString(), 7 * 24h, now, 10ms);
    const auto present = [&] { return QDir(outbox).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System); };
    const QStringList all = present();
    QCOMPARE(all.size(), 7);

    now_s += 7 * 24 * 3600 - 1; // a second short of a week
    QCOMPARE(keeper.sweep(), std::size_t(0));
    now_s += 1;
    QCOMPARE(keeper.sweep(), std::size_t(1));
    QVERIFY(!present().contains("20250615-100000-0a1b2c3d.eml"));

    // The start sweeps at once; then the sweeps come on their own as the clock moves.
    now_s += 3 * 24 * 3600;
    keeper.start();
    QVERIFY(!present().contains("20250618-100000-4e5f6a7b.eml"));
    QVERIFY(write_dated(outbox, "20250701-100000-99.eml", written.addDays(16)));
    QVERIFY(present().contains("20250701-100000-99.eml"));
    now_s += 20 * 24 * 3600;
    QTRY_VERIFY(!present().contains("20250701-100000-99.eml"));
    QCOMPARE(present().size(), 5);
    QVERIFY(QFile::exists(dir.filePath("elsewhere/kept.txt")));
}

// The real server: at its start, the outbox's messages older than --outbox-expiry (a week unless
// told) go; newer ones stay, and so does a message it writes.
void MailEndpointsTest::outboxExpiresAtStart()
{
    const QString state = path("expiring");
    const QDateTime now = QDateTime::currentDateTimeUtc();
    QVERIFY(write_dated(state + "/outbox", "20250101-120000-aa.eml", now.addDays(-8)));
    QVERIFY(write_dated(state + "/outbox", "20250101-120000-bb.eml", now.addDays(-6)));
    Server server;
    QVERIFY(server.start(server_arguments(state)));
    QString err;
    QVERIFY(wait_for_error(server, err, "past their keeping time deleted"));
    QVERIFY(!QFile::exists(state + "/outbox/20250101-120000-aa.eml"));
    QVERIFY(QFile::exists(state + "/outbox/20250101-120000-bb.eml"));
    const Reply uploaded = upload(server.port_, photo);
    QCOMPARE(send(server.port_, send_fields(uploaded.body.mid(9))).body, QByteArray("1"));
    QCOMPARE(delivered(state + "/outbox", 2).size(), 2);
    server.process_.kill();
    QVERIFY(server.finish());

    Server shorter;
    QVERIFY(shorter.start(server_arguments(state, {"--outbox-expiry", QString::number(5 * 24 * 3600)})));
    QString shorter_err;
    QVERIFY(wait_for_error(shorter, shorter_err, "past their keeping time deleted"));
    QVERIFY(!QFile::exists(state + "/outbox/20250101-120000-bb.eml"));
    QCOMPARE(files_in(state + "/outbox").size(), 1);
}

// The state folder, made at start for the store, is for this user alone.
void MailEndpointsTest::stateIsPrivate()
{
    Server server;
    QVERIFY(server.start(server_arguments(path("private"))));
    QCOMPARE(upload(server.port_, photo).status, 200);
    QCOMPARE(stored_uploads(path("private")).size(), 1);
    QCOMPARE(QFileInfo(path("private")).permissions() & ~(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                                           QFile::ReadUser | QFile::WriteUser | QFile::ExeUser),
             QFile::Permissions());
}

// Password hashing has threads and a bounded queue of its own: a flood of
// sign-ins is answered 503 past that queue, and an upload sent meanwhile is
// answered while the sign-ins before it still wait for their hashes.
// A run killed while writing leaves temporary files in the outbox and the
// upload folder (its own --outbox too): the next start deletes them, and
// keeps the messages that were whole. An earlier version's queued message
// (a file) is taken into the store and delivered; its uploads (files) go.
void MailEndpointsTest::killedRunsLeftoversGo()
{
    const QString state = path("killed");
    const QString own_outbox = path("killed-outbox");
    const QStringList whole = {state + "/outbox/20250101-120000-0a1b.eml", own_outbox + "/20250101-120000-2c3d.eml"};
    const QStringList halves = {state + "/outbox/.tmp-0123456789abcdef", state + "/mail/uploads/.tmp-0123456789abcdef",
                                state + "/mail/uploads/" + QString(32, 'a') + ".jpg",
                                own_outbox + "/.tmp-fedcba9876543210"};
    QVERIFY(QDir().mkpath(state + "/mail/queue"));
    QFile earlier(state + "/mail/queue/m-0001735732800000-0a1b2c3d.1");
    QVERIFY(earlier.open(QIODevice::WriteOnly));
    earlier.write("kind the friend's e-mail\nfrom pib@test.example\nto friend@example.com\n\nSubject: earlier\r\n\r\nhelo\r\n");
    earlier.close();
    for (const QString& file : whole + halves) {
        QVERIFY(QDir().mkpath(QFileInfo(file).path()));
        QFile out(file);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(file.endsWith(".jpg") ? photo : QByteArray("half"));
    }

    Server server;
    QVERIFY(server.start(server_arguments(state)));
    for (const QString& file : halves.mid(0, 3))
        QVERIFY2(!QFile::exists(file), qPrintable(file));
    for (const QString& file : whole)
        QVERIFY2(QFile::exists(file), qPrintable(file));
    QVERIFY(!earlier.exists());
    QCOMPARE(delivered(state + "/outbox", 2).size(), 2); // the earlier version's message
    QCOMPARE(send(server.port_, send_fields(uploaded_name(upload(server.port_, photo)))).body, QByteArray("1"));
    QCOMPARE(delivered(state + "/outbox", 3).size(), 3);

    Server own;
    QVERIFY(own.start(server_arguments(path("killed-2"), {"--outbox", own_outbox})));
    QVERIFY(!QFile::exists(halves.last()));
    QVERIFY(QFile::exists(whole.last()));
}

void MailEndpointsTest::uploadsDoNotWaitForSignIns()
{
    Server server;
    QVERIFY(server.start(server_arguments(path("hashing"), {"--login-attempts", "1000"})));
    const int count = 100;
    RawConnections sign_ins(server.port_, count);
    QCOMPARE(sign_ins.opened(), count);
    for (int i = 0; i < count; ++i) {
        const QByteArray form = url_encoded({{"username", "plentyn-" + QByteArray::number(i)}, {"password", "dyfalu"}});
        sign_ins.queue(i, "POST /community/api/check_credentials.xml HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                          "Content-Type: application/x-www-form-urlencoded\r\nConnection: close\r\n"
                          "Content-Length: " +
                              QByteArray::number(form.size()) + "\r\n\r\n" + form);
    }
    // The first 503 says the queue is full: many hashes wait.
    QVERIFY(sign_ins.pump_until([&] { return sign_ins.answered(503) > 0 || sign_ins.answered() == count; }));
    QVERIFY2(sign_ins.answered(503) > 0, "no sign-in was refused for a full queue");

    const Reply uploaded = upload(server.port_, photo);
    QCOMPARE(uploaded.status, 200);
    sign_ins.pump(0);
    const int waiting = count - sign_ins.answered();
    QVERIFY2(waiting >= 10, qPrintable(QString("%1 sign-ins still waiting").arg(waiting)));

    QVERIFY(sign_ins.pump_until([&] { return sign_ins.answered() == count; }));
    for (int i = 0; i < count; ++i) {
        const Reply reply = sign_ins.reply(i);
        QVERIFY2(reply.status == 200 || reply.status == 503, sign_ins.raw(i).constData());
        if (reply.status == 503) {
            QCOMPARE(reply.header("retry-after").toInt(), 5);
            QVERIFY(reply.body.contains("<error>busy</error>"));
        } else {
            QVERIFY(reply.body.contains("<correct>false</correct>"));
        }
    }
}

// Uploads that never finish hold at most the body budget, per client
// address and in all: past it they are refused 503 with Retry-After before
// any body is read. The ones taken are written to the upload folder as they
// come, not held in memory, and removed when their connections close.
void MailEndpointsTest::uploadsInFlightAreBounded()
{
    Server server;
    const QString state = path("budget");
    QVERIFY(server.start(server_arguments(state, {"--body-budget", "16", "--address-body-budget", "8"})));
    const QString spool = state + "/mail/uploads";
    [[maybe_unused]] const qint64 before = resident_kib(server.process_.processId());
    QVERIFY(before > 0);

    // All but the last 10 bytes of a 2,100,000-byte upload, on 20 connections from each address:
    // 3 fit in 8 MiB from one address, 7 in 16 MiB in all.
    const qint64 length = 2100000;
    const QByteArray head = "POST /php/upload.php HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                            "Content-Type: multipart/form-data; boundary=b\r\nContent-Length: " +
                            QByteArray::number(length) + "\r\n\r\n";
    const QByteArray most = "--b\r\n" + QByteArray(length - 10 - 5, 'x');
    const QList<QPair<QByteArray, int>> waves = {{"127.0.0.1", 3}, {"127.0.0.2", 3}, {"127.0.0.3", 1}};
    std::vector<std::unique_ptr<RawConnections>> held;
    int taken = 0;
    for (const auto& [from, fit] : waves) {
        auto& wave = *held.emplace_back(std::make_unique<RawConnections>(server.port_, 20, from));
        QCOMPARE(wave.opened(), 20);
        wave.queue_all(head + most);
        const bool settled = wave.pump_until([&] {
            for (int i = 0; i < 20; ++i)
                if (wave.reply(i).status == 0 && wave.unsent(i) > 0)
                    return false;
            return wave.answered() >= 20 - fit;
        });
        QVERIFY2(settled, qPrintable(QString("%1 refused").arg(wave.answered())));
        QCOMPARE(wave.answered(), 20 - fit);
        QCOMPARE(wave.answered(503), 20 - fit);
        for (int i = 0; i < 20; ++i) {
            const Reply reply = wave.reply(i);
            if (reply.status != 0) {
                QCOMPARE(reply.header("retry-after"), QByteArray("5"));
                QCOMPARE(reply.header("connection"), QByteArray("close"));
            }
        }
        taken += fit;
        // The ones taken are in the upload folder, all that was sent of them.
        QTRY_COMPARE_WITH_TIMEOUT(temporary_files(spool), (QPair<int, qint64>{taken, taken * (length - 10)}), guard_ms);
    }
#ifndef __SANITIZE_ADDRESS__ // whose allocator keeps what is freed in quarantine
    const qint64 growth = resident_kib(server.process_.processId()) - before;
    QVERIFY2(growth < 16 * 1024, qPrintable(QString("resident memory grew by %1 KiB").arg(growth)));
#endif

    // Once they close, their files go and the room comes back.
    held.clear();
    QTRY_COMPARE_WITH_TIMEOUT(temporary_files(spool).first, 0, guard_ms);
    const Reply uploaded = upload(server.port_, photo);
    QCOMPARE(uploaded.status, 200);
    QCOMPARE(stored_uploads(state).value(uploaded_name(uploaded)), photo);

    // A chunked upload, whose length is not declared, is taken a step at a time.
    const QByteArray body = multipart({{"Filedata", "kelpo_042.jpg", jpeg_of_size(300000)}}, "c");
    QByteArray chunked;
    for (qsizetype at = 0; at < body.size(); at += 50000) {
        const QByteArray piece = body.mid(at, 50000);
        chunked += QByteArray::number(piece.size(), 16) + "\r\n" + piece + "\r\n";
    }
    const Reply sent_chunked = http(server.port_, "POST", "/php/upload.php",
                                    {"Content-Type: multipart/form-data; boundary=c", "Transfer-Encoding: chunked"},
                                    chunked + "0\r\n\r\n");
    QCOMPARE(sent_chunked.status, 200);
    QCOMPARE(temporary_files(spool).first, 0);
}

void MailEndpointsTest::sendsBySmtp()
{
    SmtpSink sink;
    QVERIFY(QDir().mkpath(path("smtp-in")));
    QVERIFY2(sink.start(path("smtp-in")), "the SMTP listener did not start (python3-aiosmtpd?)");
    Server server;
    QVERIFY(server.start(server_arguments(path("smtp-state"),
                                          {"--smtp-url", QString("smtp://127.0.0.1:%1").arg(sink.port_)})));

    const QByteArray name = uploaded_name(upload(server.port_, photo));
    const Reply sent = send(server.port_, send_fields(name, "yes"));
    QCOMPARE(sent.status, 200);
    QCOMPARE(sent.body, QByteArray("1"));

    const QStringList messages = sink.wait_for(2);
    QCOMPARE(messages.size(), 2);
    const QJsonArray mails = parse_mail(messages);
    QCOMPARE(mails.size(), 2);
    const QStringList to = {"friend@example.com", "studio@test.example"};
    for (int i = 0; i < 2; ++i) {
        const QJsonObject envelope = sink.envelope(messages[i]);
        QCOMPARE(envelope["mail_from"].toString(), QString("pib@test.example"));
        QCOMPARE(envelope["rcpt_tos"].toArray(), QJsonArray{to[i]});
        verify_message(mails[i].toObject(), to[i]);
    }
    QVERIFY(stored_uploads(path("smtp-state")).isEmpty());
    QTRY_COMPARE_WITH_TIMEOUT(queued_messages(path("smtp-state")), 0, guard_ms);
    QVERIFY(!QFile::exists(path("smtp-state/outbox")));
}

void MailEndpointsTest::smtpFailures_data()
{
    QTest::addColumn<bool>("relayUp");
    QTest::addColumn<QByteArray>("to");
    QTest::addColumn<QString>("logged");

    // Refused for good: dropped at the first try. Down: tried again, then dropped.
    QTest::newRow("recipient refused") << true << QByteArray("refuse.me@example.com") << "dropped after 1 try";
    QTest::newRow("relay down") << false << QByteArray("friend@example.com") << "dropped after 2 tries";
}

void MailEndpointsTest::smtpFailures()
{
    QFETCH(bool, relayUp);
    QFETCH(QByteArray, to);
    QFETCH(QString, logged);

    const QString folder = path(QString("smtp-fail-%1").arg(relayUp));
    QVERIFY(QDir().mkpath(folder + "/in"));
    SmtpSink sink;
    int port = free_port();
    if (relayUp) {
        QVERIFY(sink.start(folder + "/in"));
        port = sink.port_;
    }
    Server server;
    QVERIFY(server.start(server_arguments(folder + "/state", {"--smtp-url", QString("smtp://127.0.0.1:%1").arg(port),
                                                               "--mail-attempts", "2", "--mail-retry", "1"})));

    const QByteArray name = uploaded_name(upload(server.port_, photo));
    const Reply sent = send(server.port_, with(send_fields(name), "to_email", to));
    QCOMPARE(sent.status, 200); // queued: the answer does not wait for the relay
    QCOMPARE(sent.body, QByteArray("1"));
    QVERIFY(stored_uploads(folder + "/state").isEmpty());

    QString error;
    QVERIFY2(wait_for_error(server, error, logged), qPrintable(error));
    QVERIFY2(error.contains("mail delivery failed"), qPrintable(error));
    QCOMPARE(error.contains("tried again in 1 s"), !relayUp);
    QVERIFY2(!error.contains('@') && !error.contains("example"), qPrintable(error));
    QTRY_COMPARE_WITH_TIMEOUT(queued_messages(folder + "/state"), 0, guard_ms);
    if (relayUp)
        QVERIFY(sink.messages().isEmpty());
}

void MailEndpointsTest::relayBackUpGetsTheMail()
{
    // Down at the send and at the first try; listening by the second.
    const int port = free_port();
    Server server;
    QVERIFY(server.start(server_arguments(path("retry-state"),
                                          {"--smtp-url", QString("smtp://127.0.0.1:%1").arg(port), "--mail-retry", "1"})));
    const QByteArray name = uploaded_name(upload(server.port_, photo));
    QCOMPARE(send(server.port_, send_fields(name)).body, QByteArray("1"));
    QString error;
    QVERIFY2(wait_for_error(server, error, "tried again in 1 s"), qPrintable(error));
    QVERIFY(QDir().mkpath(path("retry-in")));
    SmtpSink sink;
    QVERIFY(sink.start(path("retry-in"), port));
    const QStringList messages = sink.wait_for(1);
    QCOMPARE(messages.size(), 1);
    verify_message(parse_mail(messages).at(0).toObject(), "friend@example.com");
    QTRY_COMPARE_WITH_TIMEOUT(queued_messages(path("retry-state")), 0, guard_ms);
}

void MailEndpointsTest::silentRelayDoesNotHoldTheAnswer()
{
    // A relay that takes the connection and never says a word.
    QTcpServer silent;
    QVERIFY(silent.listen(QHostAddress::LocalHost));
    Server server;
    QVERIFY(server.start(server_arguments(path("silent-state"),
                                          {"--smtp-url", QString("smtp://127.0.0.1:%1").arg(silent.serverPort())})));
    const QByteArray name = uploaded_name(upload(server.port_, photo));
    const Reply sent = send(server.port_, send_fields(name, "yes"));
    QCOMPARE(sent.status, 200);
    QCOMPARE(sent.body, QByteArray("1"));
    QCOMPARE(queued_messages(path("silent-state")), 2); // the friend's and the studio's
    // Stopped while a delivery hangs: it ends at once, and the messages stay queued.
    QVERIFY(silent.waitForNewConnection(guard_ms));
    server.process_.terminate();
    QVERIFY(server.finish());
    QCOMPARE(server.process_.exitCode(), 0);
    QCOMPARE(queued_messages(path("silent-state")), 2);
}

void MailEndpointsTest::queueOutlivesARestart()
{
    // Queued while the relay is down, the server stopped; the next start delivers once the
    // wait after the failed try (kept in the store, for every process) is over.
    Server first;
    QVERIFY(first.start(server_arguments(path("restart-state"),
                                         {"--smtp-url", QString("smtp://127.0.0.1:%1").arg(free_port()),
                                          "--mail-retry", "2"})));
    const QByteArray name = uploaded_name(upload(first.port_, photo));
    QCOMPARE(send(first.port_, send_fields(name)).body, QByteArray("1"));
    QString error;
    QVERIFY2(wait_for_error(first, error, "tried again in 2 s"), qPrintable(error));
    first.process_.terminate();
    QVERIFY(first.finish());
    QCOMPARE(queued_messages(path("restart-state")), 1);

    QVERIFY(QDir().mkpath(path("restart-in")));
    SmtpSink sink;
    QVERIFY(sink.start(path("restart-in")));
    Server second;
    QVERIFY(second.start(server_arguments(path("restart-state"),
                                          {"--smtp-url", QString("smtp://127.0.0.1:%1").arg(sink.port_)})));
    const QStringList messages = sink.wait_for(1);
    QCOMPARE(messages.size(), 1);
    QCOMPARE(sink.envelope(messages[0])["rcpt_tos"].toArray(), QJsonArray{"friend@example.com"});
    verify_message(parse_mail(messages).at(0).toObject(), "friend@example.com");
    QTRY_COMPARE_WITH_TIMEOUT(queued_messages(path("restart-state")), 0, guard_ms);
}

QTEST_GUILESS_MAIN(MailEndpointsTest)
#include "test_mail_endpoints.moc"
