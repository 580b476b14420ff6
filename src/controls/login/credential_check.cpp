/*
 * Turns a site address, a user name and a password into a CredentialReply. send asks keeps_secrets
 * whether the address may receive a password, posts the form to the URL that under builds, and
 * hands the answer to read_reply. Nothing is kept between calls; the result reaches the caller
 * through done.
 */
#include "controls/login/credential_check.h"

#include "core/diagnostics.h"
#include "platform/http.h"

#include <QDomDocument>
#include <QHostAddress>

#include <algorithm>

namespace CredentialCheck {

QUrl under(const QUrl& site, const QString& path)
{
    // The added slash keeps a site's own sub-path: "/app" gives "/app/api/check_credentials.xml",
    // while without it resolved() would replace "app" and give "/api/check_credentials.xml".
    QUrl base = site;
    if (!base.path().endsWith(u'/'))
        base.setPath(base.path() + u'/');
    return base.resolved(QUrl(path));
}

bool keeps_secrets(const QUrl& site)
{
    if (!site.isValid() || site.host().isEmpty())
        return false;
    const QString scheme = site.scheme().toLower();
    if (scheme == u"https")
        return true;
    if (scheme != u"http")
        return false;
    const QString host = site.host().toLower();
    // QHostAddress parses literal addresses and looks up no names, so over http a host name other
    // than localhost gives a null address and is refused.
    return host == u"localhost" || QHostAddress(host).isLoopback();
}

CredentialReply read_reply(int status, const QByteArray& body)
{
    if (status == 429) {
        // Held back, whether the site or something in front of it says so.
        QDomDocument doc;
        bool ok = false;
        const qlonglong said =
            doc.setContent(body)
                ? doc.documentElement().attribute(QStringLiteral("retry_after")).trimmed().toLongLong(&ok)
                : 0;
        // Only a positive number replaces the default: 3600 stays 3600, 100000 is cut to 86400,
        // and 0, "soon" or a missing attribute leave 60. The cut comes before the cast, so the
        // value fits an int.
        CredentialReply reply{CredentialReply::WAIT, {}, UNSAID_WAIT_SECONDS};
        if (ok && said > 0)
            reply.wait_seconds = int(std::min<qlonglong>(said, LONGEST_WAIT_SECONDS));
        return reply;
    }
    QDomDocument doc;
    if (!doc.setContent(body) || doc.documentElement().isNull()) {
        trace(QStringLiteral("[check_credentials] the reply is not XML"));
        return {};
    }
    const QDomElement root = doc.documentElement();
    // A missing correct element reads as empty text, so well-formed XML without it gives
    // NOT_FOUND, not FAILED.
    if (root.firstChildElement(QStringLiteral("correct")).text().trimmed() != u"true")
        return {CredentialReply::NOT_FOUND, {}};
    const QString for_user = root.attribute(QStringLiteral("for_user"));
    if (for_user.trimmed().isEmpty()) {
        trace(QStringLiteral("[check_credentials] the reply names no user"));
        return {};
    }
    return {CredentialReply::CORRECT, for_user};
}

Handle send(Http& http, const QUrl& site, const QString& username, const QString& password,
            std::function<void(const CredentialReply&)> done)
{
    if (!keeps_secrets(site)) {
        trace(QStringLiteral("[check_credentials] refused: the community address is neither https nor this machine: ") +
              site.toDisplayString(QUrl::RemoveUserInfo));
        done({});
        return {};
    }
    return http.post_form(under(site, PATH), {{QStringLiteral("username"), username}, {QStringLiteral("password"), password}},
                          [done = std::move(done)](const HttpResult& r) {
                              // Tested before ok(), so that a held-back answer is read for its
                              // wait whatever ok() makes of that status.
                              if (r.status == 429) {
                                  done(read_reply(r.status, r.body));
                                  return;
                              }
                              if (!r.ok()) {
                                  trace(QStringLiteral("[check_credentials] ") + r.error);
                                  done({});
                                  return;
                              }
                              done(read_reply(r.status, r.body));
                          },
                          false);
}

} // namespace CredentialCheck
