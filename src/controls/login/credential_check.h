#pragma once

#include "platform/handle.h"

#include <QByteArray>
#include <QString>
#include <QUrl>
#include <functional>

class Http;

// The community site's credential check: a POST of username and password to
// api/check_credentials.xml under the site's address, whose reply's root carries for_user and
// a child correct that reads "true" for valid credentials.
struct CredentialReply {
    enum Outcome {
        CORRECT,   // for_user holds the name as the site knows it
        NOT_FOUND, // the site does not know that name with that password
        FAILED,    // no usable answer: transport error, refused address, a reply that is not XML
    };
    Outcome outcome = FAILED;
    QString for_user;
};

namespace CredentialCheck {
inline const QString PATH = QStringLiteral("api/check_credentials.xml");

// A path under the site's address, whether or not that ends in "/".
QUrl under(const QUrl& site, const QString& path);
// A password goes only to https addresses, or to this machine itself over http.
bool keeps_secrets(const QUrl& site);
CredentialReply read_reply(const QByteArray& body);

// Sends the check; done runs once unless the handle is dropped or cancelled first. An address
// that would not keep the password safe is refused (FAILED, at once, nothing sent); a redirect
// is not followed (FAILED), so the password goes nowhere else.
[[nodiscard]] Handle send(Http& http, const QUrl& site, const QString& username, const QString& password,
                          std::function<void(const CredentialReply&)> done);
} // namespace CredentialCheck
