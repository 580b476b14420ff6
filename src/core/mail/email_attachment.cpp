/*
 * Sends one e-mail with a photo in two requests: the file is uploaded first, and the name the
 * server replies with goes into a form post that sends the message. Addresses and file are checked
 * before anything is sent. Each step starts the next from its callback, and the first attempt's
 * outcome passes through report, which emits a single success or failure signal. An object serves
 * one sendEmail call only.
 */
#include "core/mail/email_attachment.h"

#include "core/diagnostics.h"
#include "platform/http.h"

#include <algorithm>

#include <QFileInfo>
#include <QList>
#include <QStringView>
#include <QRegularExpression>
#include <QUrlQuery>

namespace {
// No longer address is deliverable; it also bounds the work.
constexpr qsizetype LONGEST_ADDRESS = 254;
constexpr qsizetype LONGEST_LOCAL_PART = 64;
constexpr qsizetype LONGEST_LABEL = 63;

// ASCII letters only, unlike QChar::isLetter, so an address with "é" is refused.
bool is_letter(QChar c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }
bool is_digit(QChar c) { return c >= u'0' && c <= u'9'; }
} // namespace

EmailAttachment::EmailAttachment(Http& http, QUrl kelpo_link, QObject* parent)
    : QObject(parent), http_(http), base_(std::move(kelpo_link))
{
}

EmailAttachment::~EmailAttachment() = default;

bool EmailAttachment::is_valid_address(const QString& address)
{
    const qsizetype at = address.indexOf(u'@');
    // at is -1 without an "@" and 0 when nothing stands before it; both are refused, as is a
    // second "@".
    if (address.size() > LONGEST_ADDRESS || at <= 0 || at > LONGEST_LOCAL_PART || address.indexOf(u'@', at + 1) >= 0)
        return false;
    const QStringView local = QStringView(address).left(at);
    if (local.startsWith(u'.') || local.endsWith(u'.') || local.contains(u".."))
        return false;
    for (QChar c : local) {
        if (!is_letter(c) && !is_digit(c) && c != u'.' && c != u'_' && c != u'+' && c != u'-')
            return false;
    }
    const QList<QStringView> labels = QStringView(address).mid(at + 1).split(u'.');
    if (labels.size() < 2)
        return false;
    for (QStringView label : labels) {
        if (label.isEmpty() || label.size() > LONGEST_LABEL || label.startsWith(u'-') || label.endsWith(u'-'))
            return false;
        for (QChar c : label) {
            if (!is_letter(c) && !is_digit(c) && c != u'-')
                return false;
        }
    }
    const QStringView top = labels.last();
    return top.size() >= 2 && std::all_of(top.begin(), top.end(), is_letter);
}

QString EmailAttachment::upload_reply_file_name(const QByteArray& body)
{
    QString text = QString::fromUtf8(body).trimmed();
    // QUrlQuery does not read "+" as a space, so it is rewritten before parsing.
    // "fileName=my+photo.jpg" gives "my photo.jpg", while an encoded "%2B" still decodes to a plus
    // sign.
    text.replace(u'+', QStringLiteral("%20"));
    return QUrlQuery(text).queryItemValue(QStringLiteral("fileName"), QUrl::FullyDecoded);
}

void EmailAttachment::sendEmail(const QString& to_email, const QString& from_email, const QString& message,
                                const QString& subject, const QString& file, const QString& kelpo)
{
    // Emitted directly and not through report, whose reported_ flag would either swallow this
    // failure or be used up by it, silencing the first call's result.
    if (called_) {
        trace(QStringLiteral("[sendEmail] an uploader sends once"));
        QMetaObject::invokeMethod(this, [this] { emit email_failed(); }, Qt::QueuedConnection);
        return;
    }
    // Set before the checks, so a call refused for bad data also uses up the object.
    called_ = true;
    if (!is_valid_address(to_email) || !is_valid_address(from_email)) {
        trace(QStringLiteral("invalid data"));
        report_later(false);
        return;
    }
    const QFileInfo info(file);
    if (!info.isFile()) {
        trace(QStringLiteral("[sendEmail] no photo file"));
        report_later(false);
        return;
    }
    // A file of exactly MAX_SIZE bytes is already too big.
    if (info.size() >= MAX_SIZE) {
        trace(QStringLiteral("File too big"));
        report_later(false);
        return;
    }
    to_email_ = to_email;
    from_email_ = from_email;
    message_ = message;
    subject_ = subject;
    kelpo_ = kelpo;
    // If the upload answers before http_.upload returns, report sees this flag and queues the
    // result. The signal thus comes after sendEmail has returned, as with the early refusals
    // above.
    in_call_ = true;
    request_ = http_.upload(base_.resolved(QUrl(UPLOAD_PATH)), QStringLiteral("Filedata"), info.absoluteFilePath(), {},
                            [this](const HttpResult& result) { upload_done(result); });
    in_call_ = false;
}

void EmailAttachment::upload_done(const HttpResult& result)
{
    if (!result.ok()) {
        trace(QStringLiteral("following error occurred: ") + result.error);
        report(false);
        return;
    }
    trace(QStringLiteral("[email complete]"));
    fileName_ = upload_reply_file_name(result.body);
    trace(QStringLiteral("response.fileName: ") + fileName_);
    if (fileName_.isEmpty()) {
        // An empty reply, or one that names no file: there is nothing to send.
        report(false);
        return;
    }
    const FormFields fields = {{QStringLiteral("to_email"), to_email_},     {QStringLiteral("from_email"), from_email_},
                               {QStringLiteral("message"), message_},       {QStringLiteral("subject"), subject_},
                               {QStringLiteral("attachment"), fileName_},   {QStringLiteral("include_kelpo"), kelpo_}};
    // The new handle replaces that of the finished upload, so request_ refers to the step now
    // running.
    request_ = http_.post_form(base_.resolved(QUrl(SEND_PATH)), fields,
                               [this](const HttpResult& result) { send_done(result); });
}

void EmailAttachment::send_done(const HttpResult& result)
{
    if (!result.error.isEmpty()) {
        trace(QStringLiteral("An error occured while sending your mail: ") + result.error);
        report(false);
        return;
    }
    // A reply without a transport error is not yet a success; the body decides, and an unexpected
    // one counts as a failure.
    if (is_sent_reply(result.body)) {
        trace(QStringLiteral("Your mail has been sent"));
        report(true);
        return;
    }
    trace(QStringLiteral("An error occured while sending your mail: ") + QString::fromUtf8(result.body));
    report(false);
}

void EmailAttachment::report(bool success)
{
    // This test comes before reported_ is set, otherwise the queued second pass would find the
    // flag raised and emit nothing.
    if (in_call_) {
        report_later(success);
        return;
    }
    if (reported_)
        return;
    reported_ = true;
    if (success)
        emit email_success();
    else
        emit email_failed();
}

void EmailAttachment::report_later(bool success)
{
    // With this as the context object, Qt drops the queued call if the uploader is destroyed
    // first.
    QMetaObject::invokeMethod(this, [this, success] { report(success); }, Qt::QueuedConnection);
}
