#include "platform/browser.h"

#include <QDesktopServices>

bool DesktopBrowser::open(const QUrl& url)
{
    const bool ok = QDesktopServices::openUrl(url);
    if (ok)
        emit opened(url);
    return ok;
}
