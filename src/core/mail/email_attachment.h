#pragma once

#include "platform/handle.h"

#include <QObject>
#include <QString>
#include <QUrl>

class Http;
struct HttpResult;

// Sends the photo by e-mail through the content server: first the upload of the file
// (php/upload.php, multipart, the file under "Filedata" with its own name), whose reply names
// the stored file (fileName=...), then the send (php/send.php, six form fields) naming it. The
// server's "1" is success. Every failure, whatever its cause, is the one event email_failed;
// the cause goes to the trace lines only, and the addresses and texts never do.
//
// One uploader per send: sendEmail() returns at once and exactly one of the two events follows,
// always later (never inside the call). Both requests carry the app's idle timeout and
// deadline, so a server that never answers ends in email_failed too.
class EmailAttachment : public QObject {
    Q_OBJECT
public:
    static inline const QString EMAIL_SUCCESS = QStringLiteral("email_success");
    static inline const QString EMAIL_FAILED = QStringLiteral("email_failed");
    // The photo file must be smaller than this.
    static constexpr qint64 MAX_SIZE = 2048000;
    static inline const QString UPLOAD_PATH = QStringLiteral("php/upload.php");
    static inline const QString SEND_PATH = QStringLiteral("php/send.php");

    // kelpo_link: the content server's base address, ending in "/".
    EmailAttachment(Http& http, QUrl kelpo_link, QObject* parent = nullptr);
    ~EmailAttachment() override;

    // kelpo: "yes" to send the photo to the studio as well, else "no".
    void sendEmail(const QString& to_email, const QString& from_email, const QString& message, const QString& subject,
                   const QString& file, const QString& kelpo);

    // The address rule of the form, the uploader and the server alike: local@domain, the local
    // part (at most 64) of letters, digits and . _ + - with no full stop at either end or two
    // together; the domain two or more labels of letters, digits and inner hyphens joined by
    // single full stops, the last of two or more letters (.uk, .com, .cymru, .wales); at most
    // 254 in all. No space, line break or other character passes.
    static bool is_valid_address(const QString& address);
    // Reply 1, URL-encoded variables ("&" between pairs, "+" for a space): the value of
    // fileName, "" when there is none.
    static QString upload_reply_file_name(const QByteArray& body);
    // Reply 2: exactly "1", and nothing else, means the mail was sent.
    static bool is_sent_reply(const QByteArray& body) { return body == "1"; }

signals:
    void email_success();
    void email_failed();

private:
    void upload_done(const HttpResult& result);
    void send_done(const HttpResult& result);
    void report(bool success);
    void report_later(bool success);

    Http& http_;
    QUrl base_;
    Handle request_;
    bool called_ = false;
    bool in_call_ = false;
    bool reported_ = false;

    QString to_email_;
    QString from_email_;
    QString message_;
    QString subject_;
    QString kelpo_;
    QString fileName_;
};
