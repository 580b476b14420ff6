#pragma once

#include "platform/handle.h"

#include <QByteArray>
#include <QString>
#include <QUrl>
#include <functional>

// One GET of a song's bytes, handed on as they come. The kept songs' rules (resume, checks,
// stall timeout, caps) live with their owner; this only moves bytes. Dropping or cancelling the
// handle aborts the transfer, and no callback runs after that.
class SongTransfer {
public:
    struct Request {
        QUrl url;
        // > 0: "Range: bytes=<from>-", with "If-Range: <if_range>" when one is given.
        qint64 from = 0;
        QByteArray if_range;
    };
    struct Head {
        int status = 0;
        qint64 length = -1; // Content-Length; -1 when not given
        QByteArray content_range;
        QByteArray etag;
    };
    struct Callbacks {
        // The reply's status and headers, before any of its body; false aborts.
        std::function<bool(const Head&)> head;
        // A piece of the body; false aborts.
        std::function<bool(const QByteArray&)> data;
        // The end: error empty when the body came whole as far as the connection knows.
        std::function<void(const QString& error)> done;
    };

    virtual ~SongTransfer() = default;
    [[nodiscard]] virtual Handle start(const Request& request, Callbacks callbacks) = 0;
};
