#pragma once

#include <QString>

// A video link that begins with the seven characters "http://" is a stream from the content
// server and needs the network; any other link names a file shipped with the app.
inline bool is_stream_link(const QString& link)
{
    return link.startsWith(QLatin1String("http://"), Qt::CaseSensitive);
}
