/*
 * Fetches one song per start() call through a network manager shared by all transfers, and turns
 * the reply's signals into the head, data and done callbacks. readyRead and finished both go
 * through pass_on, which sends the head once and then whatever body bytes are waiting. A shared
 * Live record ties these handlers to the returned handle: its over flag is set at the end, when a
 * callback refuses or on cancel, and nothing is reported after that.
 */
#include "platform/http_song_transfer.h"

#include <QNetworkReply>
#include <QNetworkRequest>

namespace {
struct Live {
    bool over = false;      // aborted by a callback, or cancelled: nothing more is reported
    bool head_sent = false;
};

SongTransfer::Head head_of(QNetworkReply* reply)
{
    SongTransfer::Head head;
    head.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    bool ok = false;
    const qint64 length = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong(&ok);
    // -1 means the length is unknown: the header is absent or not a number.
    head.length = ok ? length : -1;
    head.content_range = reply->rawHeader("Content-Range");
    head.etag = reply->rawHeader("ETag");
    return head;
}
} // namespace

HttpSongTransfer::HttpSongTransfer() = default;
HttpSongTransfer::~HttpSongTransfer() = default;

Handle HttpSongTransfer::start(const Request& request, Callbacks callbacks)
{
    if (!nam_) {
        nam_ = std::make_unique<QNetworkAccessManager>();
        nam_->setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
    }
    QNetworkRequest req(request.url);
    req.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    req.setRawHeader("Accept-Encoding", "identity");
    // From 1000 this asks for "bytes=1000-", the rest of the file. With If-Range the server sends
    // the whole file when the validator no longer matches, so the status in the head tells which
    // one came.
    if (request.from > 0) {
        req.setRawHeader("Range", "bytes=" + QByteArray::number(request.from) + '-');
        if (!request.if_range.isEmpty())
            req.setRawHeader("If-Range", request.if_range);
    }
    QNetworkReply* reply = nam_->get(req);
    reply->setReadBufferSize(READ_BUFFER);

    auto live = std::make_shared<Live>();
    auto cb = std::make_shared<Callbacks>(std::move(callbacks));
    const auto stop = [reply, live] {
        live->over = true;
        // Disconnected first, because abort() emits finished, which would otherwise run the
        // handler below.
        reply->disconnect();
        if (!reply->isFinished())
            reply->abort();
        reply->deleteLater();
    };
    // The head goes out before the first byte of the body (a redirect's own reply is never seen).
    const auto head_first = [reply, live, cb, stop] {
        if (live->head_sent)
            return true;
        live->head_sent = true;
        if (!cb->head(head_of(reply))) {
            // The callback may have cancelled through the handle, which has then already aborted
            // the reply.
            if (!live->over)
                stop();
            return false;
        }
        return !live->over;
    };
    const auto pass_on = [reply, live, cb, stop, head_first] {
        if (live->over || !head_first())
            return false;
        const QByteArray bytes = reply->readAll();
        if (bytes.isEmpty())
            return true;
        if (!cb->data(bytes)) {
            if (!live->over)
                stop();
            return false;
        }
        return !live->over;
    };
    QObject::connect(reply, &QNetworkReply::readyRead, reply, [pass_on] { pass_on(); });
    QObject::connect(reply, &QNetworkReply::finished, reply, [reply, live, cb, pass_on] {
        if (live->over)
            return;
        const bool failed = reply->error() != QNetworkReply::NoError;
        if (failed && !reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid()) {
            // No reply at all (refused, reset before a status line).
            live->over = true;
            reply->deleteLater();
            cb->done(reply->errorString());
            return;
        }
        // An HTTP refusal still has its status to tell.
        if (!pass_on() || live->over)
            return;
        // Set before done, so that a cancel from inside it leaves the reply alone.
        live->over = true;
        reply->deleteLater();
        cb->done(failed ? reply->errorString() : QString());
    });

    auto state = std::make_shared<HandleState>();
    state->on_cancel = [live, reply] {
        // Once over, the reply may already be deleted, so it must not be touched.
        if (live->over)
            return;
        live->over = true;
        reply->disconnect();
        reply->abort();
        reply->deleteLater();
    };
    return Handle(state);
}
