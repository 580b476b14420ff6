#pragma once

#include "platform/handle.h"

#include <QByteArray>
#include <QString>
#include <QUrl>
#include <functional>

class Http;

// The community site's credential check: a POST of username and password to
// api/check_credentials.xml under the site's address, whose reply's root carries for_user and
// a child correct that reads "true" for valid credentials. A name or address that failed too
// often is answered 429, the wait in seconds in the root's retry_after attribute.
struct CredentialReply {
    enum Outcome {
        CORRECT,   // for_user holds the name as the site knows it
        NOT_FOUND, // the site does not know that name with that password
        WAIT,      // too many tries: held back for wait_seconds
        FAILED,    // no usable answer: transport error, refused address, a reply that is not XML
    };
    Outcome outcome = FAILED;
    QString for_user;
    int wait_seconds = 0;
};

namespace CredentialCheck {
inline const QString PATH = QStringLiteral("api/check_credentials.xml");

// A path under the site's address, whether or not that ends in "/".
QUrl under(const QUrl& site, const QString& path);
// A password goes only to https addresses, or to this machine itself over http.
bool keeps_secrets(const QUrl& site);
// The longest wait a reply may ask for; a 429 that names none (or none readable) waits this long.
constexpr int LONGEST_WAIT_SECONDS = 24 * 60 * 60;
constexpr int UNSAID_WAIT_SECONDS = 60;
// A reply of status 200 (the verdict) or 429 (held back).
CredentialReply read_reply(int status, const QByteArray& body);

// Sends the check; done runs once unless the handle is dropped or cancelled first. An address
// that would not keep the password safe is refused (FAILED, at once, nothing sent); a redirect
// is not followed (FAILED), so the password goes nowhere else.
[[nodiscard]] Handle send(Http& http, const QUrl& site, const QString& username, const QString& password,
                          std::function<void(const CredentialReply&)> done);
} // namespace CredentialCheck
