/*
 * Picks from the catalogues' video rows the link a song can be downloaded by. keep_address() makes
 * the choice, and twin_link() and keep_addresses() both start from it, so a row without an MP4
 * stream gives them nothing. video_catalogues() loads the documents to collect from.
 */
#include "core/offline/listed_songs.h"

#include "core/catalogue/catalogue.h"
#include "core/catalogue/check_xml_update.h"
#include "core/diagnostics.h"
#include "core/video_link.h"

#include <QUrl>

namespace ListedSongs {

namespace {
bool is_mp4_stream(const QString& link)
{
    // Only the path is tested: "song.MP4?v=1" counts, while ".mp4" in the query alone does not.
    return is_stream_link(link) && QUrl(link).path().endsWith(QLatin1String(".mp4"), Qt::CaseInsensitive);
}
} // namespace

QString keep_address(const QDomElement& video)
{
    for (const char* name : {"video_link_android", "video_link"}) {
        const QString link = Catalogue::field(video, QLatin1String(name));
        if (is_mp4_stream(link))
            return link;
    }
    return {};
}

QString twin_link(const QDomElement& video)
{
    const QString address = keep_address(video);
    if (address.isEmpty())
        return {};
    for (const char* name : {"video_link", "video_link_android"}) {
        const QString link = Catalogue::field(video, QLatin1String(name));
        // address came from one of these two fields, so at most the other can pass; equal links
        // leave no twin.
        if (link != address && is_stream_link(link))
            return link;
    }
    return {};
}

QSet<QString> keep_addresses(const QList<QDomDocument>& catalogues)
{
    QSet<QString> out;
    for (const QDomDocument& doc : catalogues)
        for (const QDomElement& show : Catalogue::rows(doc, QStringLiteral("show")))
            for (const QDomElement& video : Catalogue::children(show, QStringLiteral("video"))) {
                const QString address = keep_address(video);
                if (!address.isEmpty())
                    out.insert(address);
            }
    return out;
}

bool video_catalogues(CheckXMLUpdate& reader, const QString& base, QList<QDomDocument>* out)
{
    for (const char* name : {"xml/en-vod.xml", "xml/cy-vod.xml"}) {
        QDomDocument doc = reader.quickLoadXML(base + QLatin1String(name));
        // A document without a root has an empty tag name and stops here too; out may then already
        // hold the first catalogue.
        if (doc.documentElement().tagName() != u"videos") {
            trace(QStringLiteral("[KeptSongs] no video list to judge the kept songs by: ") + QLatin1String(name));
            return false;
        }
        *out << doc;
    }
    return true;
}

} // namespace ListedSongs
