#pragma once

// A generated video catalogue for the list benchmarks: `videos` songs in shows of
// VIDEOS_PER_SHOW, every other one streamed, their thumbnails (the songs' own pictures under
// content/img) already in the storage cache, so the list fills in without a server.

#include "core/catalogue/catalogue.h"
#include "screens/lists/screen_selection_video.h"
#include "support/test_server.h"

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QStringList>

namespace bench_lists {

constexpr int VIDEOS_PER_SHOW = 20;
inline const QString CATALOGUE = QStringLiteral("xml/en-vod.xml");

// The most videos a catalogue keeps.
inline int video_cap()
{
    for (const Catalogue::RowLimit& limit : Catalogue::row_limits(QStringLiteral("videos")))
        if (limit.row == u"video")
            return limit.max;
    return 0;
}

// The video list reading the stored catalogue without the catalogue's row cap.
class UncappedVideoList : public ScreenSelectionVideo {
public:
    using ScreenSelectionVideo::ScreenSelectionVideo;

protected:
    QDomDocument read_catalogue(const QString&) override
    {
        QByteArray bytes;
        QDomDocument doc;
        if (services_.files.storage.read(CATALOGUE, &bytes))
            doc.setContent(bytes);
        return doc;
    }
};

// Writes the thumbnails into storage/img and returns the catalogue's XML; empty when there are
// no song pictures under content_dir/img.
inline QByteArray video_catalogue(int videos, const QString& content_dir, const QString& storage)
{
    QStringList pictures;
    QDirIterator it(content_dir + QStringLiteral("/img"), {QStringLiteral("vid_*.jpg")});
    while (it.hasNext()) {
        QFile f(it.next());
        if (!f.open(QIODevice::ReadOnly) || !write_file(storage, "img/" + QFileInfo(f).fileName(), f.readAll()))
            return {};
        pictures << QFileInfo(f).fileName();
    }
    if (pictures.isEmpty())
        return {};
    pictures.sort();
    QString xml = QStringLiteral("<videos><timestamp>1</timestamp>");
    for (int n = 0; n < videos; ++n) {
        if (n % VIDEOS_PER_SHOW == 0)
            xml += QStringLiteral("<show name=\"Show %1\">").arg(n / VIDEOS_PER_SHOW + 1);
        const QString link = n % 2 ? QStringLiteral("http://127.0.0.1:1/video/%1.mp4").arg(n)
                                   : QStringLiteral("/video/song_%1.mp4").arg(n);
        xml += QStringLiteral("<video><video_title>Song %1</video_title><video_desc>&lt;b&gt;Song %1&lt;/b&gt;"
                              "&lt;br/&gt;Sing along with Pib and friends, all the way to the end.</video_desc>"
                              "<video_img>http://127.0.0.1:1/img/%2</video_img><video_link>%3</video_link>"
                              "<video_link_android>%3</video_link_android></video>")
                   .arg(n + 1)
                   .arg(pictures.at(n % pictures.size()), link);
        if (n % VIDEOS_PER_SHOW == VIDEOS_PER_SHOW - 1 || n == videos - 1)
            xml += QStringLiteral("</show>");
    }
    xml += QStringLiteral("</videos>");
    return xml.toUtf8();
}

} // namespace bench_lists
