/*
 * Checks an address against the permitted schemes before handing it to the platform, and announces
 * it only once the platform has accepted it.
 */
#include "platform/browser.h"

#include "core/diagnostics.h"

#include <QDesktopServices>

bool Browser::is_allowed(const QUrl& url)
{
    if (!url.isValid())
        return false;
    const QString scheme = url.scheme().toLower();
    // A web address needs a host, so "http:" alone is refused; store links pass on their scheme.
    if (scheme == u"http" || scheme == u"https")
        return !url.host().isEmpty();
    return scheme == u"itms-apps" || scheme == u"market";
}

bool Browser::open(const QUrl& url)
{
    if (!is_allowed(url)) {
        trace(QStringLiteral("[open link] refused: ") + url.toDisplayString());
        return false;
    }
    if (!open_url(url))
        return false;
    emit opened(url);
    return true;
}

bool DesktopBrowser::open_url(const QUrl& url)
{
    return QDesktopServices::openUrl(url);
}
