// The photo e-mail's send: the address check and the message composed from the form. Input: a
// send body as posted, or after a first byte 0x01 the texts typed in the app (to --8<-- from
// --8<-- subject --8<-- message), which the app checks and encodes as it posts them.
//  - The app's address rule and the server's agree on every text: what the form lets through
//    is never refused further on, and the other way round.
//  - The app's form encoding parses on the server to the very fields it sent.
//  - Fields the server takes compose to a message of 7-bit text in CRLF lines of at most 998
//    bytes, whose headers are exactly the expected ones in order (no field starts one of its
//    own), whose subject decodes back to the subject, and whose two parts decode to the text
//    (line ends as CRLF, the signature after it) and to the photo.
#include "core/mail/email_attachment.h"
#include "fuzz_support.h"
#include "mail/address.h"
#include "mail/mail_service.h"
#include "mail/message.h"
#include "platform/http.h"
#include "text.h"

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

namespace {

using pib::mail::PhotoMail;

const std::string SENDER = "pib@localhost";
const std::string TOKEN = "0123456789abcdef0123456789abcdef";
const std::string ATTACHMENT = "0123456789abcdef0123456789abcdef.jpg";
const std::chrono::system_clock::time_point DATE{std::chrono::seconds(1690884000)};

const std::string& photo()
{
    static const std::string bytes = [] {
        std::string b = "\xff\xd8\xff\xe0";
        for (int i = 0; i < 400; ++i)
            b += char(i * 37);
        return b + "\xff\xd9";
    }();
    return bytes;
}

QString shown(std::string_view text)
{
    return QString::fromLatin1(QByteArray(text.data(), qsizetype(text.size())).toPercentEncoding(" @.<>:="));
}

std::string from_base64(std::string_view text)
{
    std::string flat;
    for (const char c : text) {
        if (c != '\r' && c != '\n')
            flat += c;
    }
    const auto decoded = QByteArray::fromBase64Encoding(QByteArray::fromStdString(flat),
                                                        QByteArray::AbortOnBase64DecodingErrors);
    FUZZ_CHECK(decoded, shown(flat));
    return decoded.decoded.toStdString();
}

// The text as it goes: every line end (LF, CRLF, a lone CR) as CRLF, then the signature.
std::string sent_text(const std::string& text)
{
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
            continue;
        out += text[i] == '\n' || text[i] == '\r' ? std::string("\r\n") : std::string(1, text[i]);
    }
    if (!text.empty())
        out += "\r\n\r\n";
    return out + "-- \r\nSent with the Pib app. / Anfonwyd gydag ap Pib.\r\n";
}

// The subject's header value read back: as it is when it holds no "=?" (a reader takes that for
// an encoded word), else nothing but encoded words, unfolded and decoded.
std::string read_subject(std::string_view value)
{
    if (value.find("=?") == std::string_view::npos)
        return std::string(value);
    std::string out;
    while (!value.empty()) {
        FUZZ_CHECK(value.starts_with("=?UTF-8?B?"), shown(value));
        const std::size_t end = value.find("?=");
        FUZZ_CHECK(end != std::string_view::npos, shown(value));
        // RFC 2047: an encoded word is at most 75 characters.
        FUZZ_CHECK(end + 2 <= 75, shown(value));
        const std::string word = from_base64(value.substr(10, end - 10));
        FUZZ_CHECK(pib::for_each_code_point(word, [](char32_t) { return true; }),
                   QStringLiteral("an encoded word splits a character: ") + shown(value));
        out += word;
        value.remove_prefix(end + 2);
        if (value.starts_with("\r\n "))
            value.remove_prefix(3);
    }
    return out;
}

void check_message(const PhotoMail& mail)
{
    const std::string message = pib::mail::compose_message(mail, DATE, TOKEN);
    const QString whole = shown(message.substr(0, 600));

    // 7-bit text in CRLF lines of at most 998 bytes.
    std::vector<std::string_view> lines;
    for (std::size_t at = 0; at < message.size();) {
        const std::size_t end = message.find("\r\n", at);
        FUZZ_CHECK(end != std::string::npos, QStringLiteral("a last line without CRLF: ") + whole);
        lines.emplace_back(std::string_view(message).substr(at, end - at));
        at = end + 2;
    }
    for (const std::string_view line : lines) {
        FUZZ_CHECK(line.size() <= 998, QStringLiteral("a line of %1 bytes").arg(line.size()));
        for (const char c : line) {
            const auto b = static_cast<unsigned char>(c);
            FUZZ_CHECK(b >= 0x20 && b < 0x7f, QStringLiteral("byte %1 in: ").arg(b) + shown(line));
        }
    }

    // The headers, in order; only the subject folds.
    const std::vector<std::string> names = {"Date",       "From",         "To",          "Reply-To", "Subject",
                                            "Message-ID", "MIME-Version", "Content-Type"};
    std::size_t i = 0;
    std::string subject;
    for (const std::string& name : names) {
        FUZZ_CHECK(i < lines.size() && lines[i].starts_with(name + ": "), QString::fromStdString(name) + u' ' + whole);
        std::string value(lines[i].substr(name.size() + 2));
        ++i;
        while (name == "Subject" && i < lines.size() && lines[i].starts_with(' '))
            value += "\r\n" + std::string(lines[i++]);
        if (name == "To")
            FUZZ_CHECK(value == '<' + mail.to + '>', whole);
        else if (name == "Reply-To")
            FUZZ_CHECK(value == '<' + mail.reply_to + '>', whole);
        else if (name == "Subject")
            subject = value;
    }
    FUZZ_CHECK(i < lines.size() && lines[i].empty(), QStringLiteral("a header more: ") + whole);
    FUZZ_CHECK(read_subject(subject) == (mail.subject.empty() ? "Pib" : mail.subject), whole);

    // The two parts, each base64 after its own headers.
    const std::string boundary = "--pib-" + TOKEN;
    std::vector<std::string> parts;
    for (++i; i < lines.size(); ++i) {
        if (lines[i] == boundary) {
            parts.emplace_back();
        } else if (lines[i] == boundary + "--") {
            FUZZ_CHECK(i + 1 == lines.size(), whole);
            break;
        } else {
            FUZZ_CHECK(!parts.empty(), whole);
            parts.back() += std::string(lines[i]) + "\r\n";
        }
    }
    FUZZ_CHECK(parts.size() == 2, QStringLiteral("%1 parts").arg(parts.size()));
    std::vector<std::string> bodies;
    for (const std::string& part : parts) {
        const std::size_t blank = part.find("\r\n\r\n");
        FUZZ_CHECK(blank != std::string::npos && part.substr(0, blank).find("Content-Transfer-Encoding: base64") != std::string::npos);
        bodies.push_back(from_base64(std::string_view(part).substr(blank + 4)));
    }
    FUZZ_CHECK(bodies[0] == sent_text(mail.text), shown(bodies[0]));
    FUZZ_CHECK(bodies[1] == mail.jpeg);
}

bool is_utf8(std::string_view text)
{
    return pib::for_each_code_point(text, [](char32_t) { return true; });
}

void check_addresses(std::string_view text)
{
    if (!is_utf8(text))
        return;
    const QString typed = QString::fromUtf8(text.data(), qsizetype(text.size()));
    FUZZ_CHECK(EmailAttachment::is_valid_address(typed) == pib::mail::is_photo_address(text),
               QStringLiteral("app %1, server %2: ").arg(EmailAttachment::is_valid_address(typed)).arg(pib::mail::is_photo_address(text)) + shown(text));
}

// What the server does with a send body, up to the upload's look-up, and the message after.
void send(const std::string& body)
{
    pib::FormFields fields = pib::parse_form(body);
    for (const auto& [name, value] : fields)
        check_addresses(value);
    if (pib::mail::refuse_send_fields(fields))
        return;
    // What the checks let through: two addresses, one-line header fields, a bounded text.
    FUZZ_CHECK(pib::mail::is_photo_address(fields["to_email"]) && pib::mail::is_photo_address(fields["from_email"]));
    check_message({SENDER, fields["to_email"], fields["from_email"], fields["subject"], fields["message"], photo()});
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::init();
    const std::string input(reinterpret_cast<const char*>(data), size);
    check_addresses(input);
    if (size == 0 || data[0] != 1) {
        send(input);
        return 0;
    }
    // Typed in the app: what its form lets through is posted as its encoding.
    const QList<QByteArray> typed = fuzz::split(QByteArray::fromStdString(input.substr(1)), 4);
    const QString to = QString::fromUtf8(typed[0]), from = QString::fromUtf8(typed[1]);
    const FormFields posted = {{QStringLiteral("to_email"), to},
                               {QStringLiteral("from_email"), from},
                               {QStringLiteral("message"), QString::fromUtf8(typed[3])},
                               {QStringLiteral("subject"), QString::fromUtf8(typed[2])},
                               {QStringLiteral("attachment"), QString::fromStdString(ATTACHMENT)},
                               {QStringLiteral("include_kelpo"), QStringLiteral("no")}};
    const std::string body = Http::encode_form(posted).toStdString();
    pib::FormFields parsed = pib::parse_form(body);
    FUZZ_CHECK(parsed.size() == size_t(posted.size()), QString::fromStdString(body));
    for (const auto& [name, value] : posted)
        FUZZ_CHECK(parsed[name.toStdString()] == value.toUtf8().toStdString(), name + u' ' + shown(body));
    if (EmailAttachment::is_valid_address(to) && EmailAttachment::is_valid_address(from))
        FUZZ_CHECK(pib::mail::refuse_send_fields(parsed) != "invalid_address", shown(body));
    send(body);
    return 0;
}
