#pragma once

#include "core/offline/song_transfer.h"

#include <QNetworkAccessManager>
#include <memory>

// Song transfers over HTTP: GET with an optional range, the body handed on as it comes
// (at most READ_BUFFER bytes held), never decoded (Accept-Encoding: identity, so that byte
// offsets are the file's). The stall timeout is the caller's.
class HttpSongTransfer : public SongTransfer {
public:
    static constexpr qint64 READ_BUFFER = 256 * 1024;

    HttpSongTransfer();
    ~HttpSongTransfer() override;
    Handle start(const Request& request, Callbacks callbacks) override;

private:
    // Made at the first transfer: most runs keep no song.
    std::unique_ptr<QNetworkAccessManager> nam_;
};
