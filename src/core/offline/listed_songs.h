#pragma once

#include <QDomDocument>
#include <QDomElement>
#include <QList>
#include <QSet>
#include <QString>

class CheckXMLUpdate;

// Which songs of the video catalogues can be kept on the device, and by what address: the MP4
// form of a streamed song (video_link_android, else video_link, when it is an http:// address
// of an .mp4 file). A song with only a playlist, or shipped with the app, has none.
namespace ListedSongs {

QString keep_address(const QDomElement& video);
// The row's other link, by which the same song may be played (the playlist); empty when none.
QString twin_link(const QDomElement& video);
// Every keep address the catalogues list.
QSet<QString> keep_addresses(const QList<QDomDocument>& catalogues);
// The video catalogues of both languages as the list reads them (the stored copy, else the
// bundle's), `base` being the content server's address; false, with a trace line, when either
// is not a video list: then no kept song should be judged by them.
bool video_catalogues(CheckXMLUpdate& reader, const QString& base, QList<QDomDocument>* out);

} // namespace ListedSongs
