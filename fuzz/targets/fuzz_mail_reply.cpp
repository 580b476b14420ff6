// The photo e-mail's two replies. Input: reply 1 (the upload's URL-encoded variables)
// --8<-- reply 2 (the send's answer). Reply 1 gives fileName as it was encoded, whatever else
// stands around it; the server's own upload names come back unchanged; reply 2 succeeds only
// for exactly "1".
#include "core/mail/email_attachment.h"
#include "fuzz_support.h"
#include "mail/upload_store.h"

#include <QUrl>

#include <algorithm>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::init();
    const QList<QByteArray> parts = fuzz::split(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)), 2);
    const QByteArray& upload_reply = parts[0];
    const QByteArray& send_reply = parts[1];

    EmailAttachment::upload_reply_file_name(upload_reply);

    // Any text, percent-encoded as a value between other variables, reads back as itself (but
    // for Unicode noncharacters, which Qt's percent-decoding turns into U+FFFD).
    const QString value = QString::fromUtf8(upload_reply);
    const QList<uint> code_points = value.toUcs4();
    const bool characters = std::none_of(code_points.begin(), code_points.end(), [](uint c) { return QChar::isNonCharacter(c); });
    const QByteArray encoded = "status=ok&fileName=" + QUrl::toPercentEncoding(value) + "&size=12";
    if (characters)
        FUZZ_CHECK(EmailAttachment::upload_reply_file_name(encoded) == value,
                   QStringLiteral("[%1] read as [%2]").arg(value, EmailAttachment::upload_reply_file_name(encoded)));
    FUZZ_CHECK(EmailAttachment::upload_reply_file_name("fileName=&x=" + QUrl::toPercentEncoding(value)).isEmpty());

    // The reference server answers "fileName=NAME" with a name of its own making.
    const std::string name = upload_reply.toStdString();
    if (pib::mail::UploadStore::is_upload_name(name))
        FUZZ_CHECK(EmailAttachment::upload_reply_file_name("fileName=" + upload_reply) == value, value);

    FUZZ_CHECK(EmailAttachment::is_sent_reply(send_reply) == (send_reply == "1"), QString::fromUtf8(send_reply));
    return 0;
}
