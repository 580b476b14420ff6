/*
 * Maps picture addresses to relative cache paths and back to local file URLs. A path is built from
 * the address alone, without touching the disk, and an empty result means that the address must
 * not be cached.
 */
#include "core/images/image_cache.h"

#include "platform/file_area.h"


namespace {

// A decoded path segment that can be used as one file or folder name.
bool is_plain_segment(const QString& segment)
{
    if (segment.isEmpty() || segment == u"." || segment == u"..")
        return false;
    for (const QChar c : segment) {
        if (c == u'/' || c == u'\\' || c.unicode() < 0x20 || c.unicode() == 0x7f)
            return false;
    }
    return true;
}

} // namespace

QString cache_path_for(const QString& address)
{
    if (address.isEmpty())
        return {};
    const QUrl url(address);
    if (!url.isValid())
        return {};
    // Fully encoded, so that an encoded separator stays inside its segment here.
    const QStringList raw = url.path(QUrl::FullyEncoded).split(u'/');
    if (raw.size() < 2)
        return {};
    QStringList parts;
    for (qsizetype i = raw.size() - 2; i < raw.size(); ++i) {
        const QString decoded = QUrl::fromPercentEncoding(raw.at(i).toUtf8());
        if (!is_plain_segment(decoded))
            return {};
        parts << decoded;
    }
    // Host and earlier folders are dropped, so addresses that share their last two segments share
    // one cache file.
    const QString relative = parts.join(u'/');
    return FileArea::is_safe_relative(relative) ? relative : QString();
}

bool is_download_address(const QUrl& address)
{
    const QString scheme = address.scheme().toLower();
    return address.isValid() && (scheme == u"http" || scheme == u"https") && !address.host().isEmpty();
}

QUrl local_picture_url(const Files& files, const QString& relative)
{
    if (files.storage.exists(relative))
        return QUrl::fromLocalFile(files.storage.path(relative));
    if (files.bundle.exists(relative))
        return QUrl::fromLocalFile(files.bundle.path(relative));
    return {};
}
