/*
 * Sends GET, HEAD, form and multipart requests and reports each result through a callback. The
 * request methods prepare a request with request() and hand the reply to track(), which ties
 * together the reply, its deadline, the size cap and the Handle the caller keeps. Whichever comes
 * first, a finished reply, a limit reached or a cancelled handle, also ends the rest. POST bodies
 * go through post_once(), whose device cannot be rewound. Results arrive from the reply's finished
 * signal, except that upload() calls back directly when it cannot read its file.
 */
#include "platform/http.h"

#include "platform/clock.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QNetworkReply>
#include <QUrlQuery>

#include <cstring>

namespace {
// A request body that can be read once only. QNetworkAccessManager sends a request again on
// its own when a connection closes before the reply (a POST too); for that it rewinds the
// body, which this one refuses, so the request ends in an error instead of going out twice.
class OnceBody : public QIODevice {
public:
    OnceBody(QByteArray bytes, QObject* parent) : QIODevice(parent), bytes_(std::move(bytes))
    {
        open(QIODevice::ReadOnly);
    }
    bool isSequential() const override { return true; }
    bool reset() override { return false; }
    bool seek(qint64) override { return false; }
    // The base class counts what it has already buffered. With 10 bytes, 4 of them fetched into
    // the buffer and 1 of those consumed, this gives 6 + 3 = 9.
    qint64 bytesAvailable() const override { return bytes_.size() - read_ + QIODevice::bytesAvailable(); }

protected:
    qint64 readData(char* data, qint64 max) override
    {
        const qint64 n = std::min(max, qint64(bytes_.size()) - read_);
        // The end has to be -1: on a sequential device 0 can mean that no data is ready yet.
        if (n <= 0)
            return -1;
        std::memcpy(data, bytes_.constData() + read_, size_t(n));
        read_ += n;
        return n;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    QByteArray bytes_;
    qint64 read_ = 0;
};

// A POST of these bytes that the network layer never sends a second time by itself.
QNetworkReply* post_once(QNetworkAccessManager& nam, QNetworkRequest req, QByteArray body)
{
    // Qt requires the length to be set when a sequential body is sent unbuffered.
    req.setHeader(QNetworkRequest::ContentLengthHeader, body.size());
    // Without this Qt would first copy the sequential body into a buffer of its own, which can be
    // rewound, and OnceBody's refusal would count for nothing.
    req.setAttribute(QNetworkRequest::DoNotBufferUploadDataAttribute, true);
    req.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    auto* device = new OnceBody(std::move(body), nullptr);
    QNetworkReply* reply = nam.post(req, device);
    // The reply reads from the device while sending, so the device must live as long as the reply
    // and is deleted with it.
    device->setParent(reply);
    return reply;
}

// A multipart boundary's quoted parameter must not hold a quote or a line break.
QByteArray form_data_name(const QString& name)
{
    QByteArray out = name.toUtf8();
    // A field called a"b is sent as a%22b, so it cannot end the quoted parameter early.
    out.replace('"', "%22").replace('\r', "%0D").replace('\n', "%0A");
    return out;
}
} // namespace

// A timeout of 0 or less becomes 20000 ms, since Qt takes a transfer timeout of 0 as none. A body
// limit of 0 means no cap.
Http::Http(int timeout_ms, qint64 max_body_bytes)
    : own_clock_(std::make_unique<QtClock>()), clock_(own_clock_.get()), timeout_ms_(timeout_ms > 0 ? timeout_ms : 20000),
      max_body_(max_body_bytes)
{
    // Redirects are followed, but not from https to http.
    nam_.setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
}

Http::~Http() = default;

void Http::set_deadline(Clock& clock, int deadline_ms)
{
    // Only the address is kept, so the clock must outlive its use here. Deadlines already running
    // stay on the clock they were started with.
    clock_ = &clock;
    deadline_ms_ = deadline_ms > 0 ? deadline_ms : DEFAULT_DEADLINE_MS;
}

QNetworkRequest Http::request(const QUrl& url, int timeout_ms) const
{
    QNetworkRequest req(url);
    req.setTransferTimeout(timeout_ms > 0 ? timeout_ms : timeout_ms_);
    req.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    return req;
}

Handle Http::track(QNetworkReply* reply, HttpCallback done, qint64 max_bytes, int deadline_ms)
{
    auto state = std::make_shared<HandleState>();
    // The Handle owns the state. The finished handler holds it weakly, so the connection does not
    // keep it alive once the owner has let go.
    std::weak_ptr<HandleState> weak = state;
    // A request's own cap wins even when it is larger than the instance's, unlike a deadline,
    // which can only be shortened.
    const qint64 cap = max_bytes > 0 ? max_bytes : max_body_;
    auto too_large = std::make_shared<bool>(false);
    auto past_deadline = std::make_shared<bool>(false);
    // With an instance deadline of 30000, asking for 5000 gives 5000 and asking for 60000 gives
    // 30000. The timer's handle is shared by the two lambdas below, because destroying it would
    // cancel the deadline.
    auto deadline = std::make_shared<Handle>(
        clock_->call_later(deadline_ms > 0 ? std::min(deadline_ms, deadline_ms_) : deadline_ms_, [reply, past_deadline] {
            *past_deadline = true;
            // abort() can emit finished() before it returns, so the flag must already be set for
            // the handler to name the right cause.
            reply->abort();
        }));
    if (cap > 0) {
        QObject::connect(reply, &QNetworkReply::downloadProgress, reply, [reply, cap, too_large](qint64 received, qint64) {
            // A reply that announces 5000 bytes against a cap of 1000 is stopped at the first
            // progress report, however little has come. Without the header this is 0 and only the
            // received count decides.
            const qint64 announced = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong();
            if (received > cap || announced > cap) {
                *too_large = true;
                reply->abort();
            }
        });
    }
    QObject::connect(reply, &QNetworkReply::finished, reply, [reply, weak, too_large, past_deadline, deadline,
                                                              done = std::move(done)] {
        deadline->cancel();
        reply->deleteLater();
        auto s = weak.lock();
        if (!s || s->cancelled)
            return;
        // Marked before done() runs, so a callback that drops its own handle does not cancel a
        // reply that is already over.
        s->finished = true;
        s->on_cancel = nullptr;
        HttpResult r;
        r.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        r.too_large = *too_large;
        // The idle timeout, the deadline and the size cap can all surface as a cancelled
        // operation, so the size case is ruled out first. A caller's cancel does not get here, as
        // it disconnects the reply.
        r.timed_out = !r.too_large && (reply->error() == QNetworkReply::OperationCanceledError
                                      || reply->error() == QNetworkReply::TimeoutError);
        if (r.too_large) {
            r.error = QStringLiteral("reply too large");
        } else if (*past_deadline) {
            r.error = QStringLiteral("deadline passed");
        } else if (reply->error() != QNetworkReply::NoError) {
            r.error = r.timed_out ? QStringLiteral("timed out") : reply->errorString();
            if (r.status > 0 && !r.timed_out)
                r.body = reply->readAll(); // an HTTP refusal's own explanation
        } else {
            r.body = reply->readAll();
        }
        // A redirect that was not followed is no error to Qt: a 302 ends here as "HTTP 302" with
        // its body kept.
        if (r.status > 0 && (r.status < 200 || r.status >= 300) && r.error.isEmpty())
            r.error = QStringLiteral("HTTP %1").arg(r.status);
        done(r);
    });
    state->on_cancel = [reply, deadline] {
        deadline->cancel();
        // Disconnecting comes before abort(), whose finished signal would otherwise run the
        // handler. As the handler is now cut off, the deadline and the reply have to be cleaned up
        // here.
        reply->disconnect();
        reply->abort();
        reply->deleteLater();
    };
    return Handle(state);
}

Handle Http::get(const QUrl& url, HttpCallback done, int timeout_ms, qint64 max_bytes, int deadline_ms)
{
    return track(nam_.get(request(url, timeout_ms)), std::move(done), max_bytes, deadline_ms);
}

Handle Http::head(const QUrl& url, HttpCallback done, int timeout_ms, int deadline_ms)
{
    return track(nam_.head(request(url, timeout_ms)), std::move(done), 0, deadline_ms);
}

QByteArray Http::encode_form(const FormFields& fields)
{
    QByteArray out;
    for (const auto& [k, v] : fields) {
        if (!out.isEmpty())
            out += '&';
        // The fields a = "1 2" and b = "x&y" become a=1%202&b=x%26y, so separators inside a value
        // cannot split it.
        out += QUrl::toPercentEncoding(k) + '=' + QUrl::toPercentEncoding(v);
    }
    return out;
}

Handle Http::post_form(const QUrl& url, const FormFields& fields, HttpCallback done, bool follow_redirects)
{
    QNetworkRequest req = request(url, 0);
    req.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/x-www-form-urlencoded"));
    if (!follow_redirects)
        req.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    return track(post_once(nam_, req, encode_form(fields)), std::move(done));
}

Handle Http::upload(const QUrl& url, const QString& file_field, const QString& file_path, const FormFields& fields,
                    HttpCallback done)
{
    QFile file(file_path);
    if (!file.open(QIODevice::ReadOnly)) {
        auto state = std::make_shared<HandleState>();
        state->finished = true;
        HttpResult r;
        r.error = QStringLiteral("cannot read ") + file_path;
        // The callback runs before upload() returns, so the caller does not hold the handle yet;
        // the one it then gets is already finished.
        done(r);
        return Handle(state);
    }
    // Read whole now: the file may go once the request has started.
    const QByteArray content = file.readAll();
    // 128 random bits make it practically impossible for the file or a field to contain the
    // boundary.
    const QByteArray boundary = "pib-" + QByteArray::number(QRandomGenerator::global()->generate64(), 16) +
                                QByteArray::number(QRandomGenerator::global()->generate64(), 16);
    QByteArray body;
    for (const auto& [k, v] : fields) {
        // Values go in unescaped after the blank line; it is the names inside the quoted header
        // parameters that need escaping.
        body += "--" + boundary + "\r\nContent-Disposition: form-data; name=\"" + form_data_name(k) + "\"\r\n\r\n" +
                v.toUtf8() + "\r\n";
    }
    // Only the last part of the path is sent as the file name, and the extra "--" after the final
    // boundary closes the form.
    body += "--" + boundary + "\r\nContent-Type: application/octet-stream\r\nContent-Disposition: form-data; name=\"" +
            form_data_name(file_field) + "\"; filename=\"" + form_data_name(QFileInfo(file_path).fileName()) +
            "\"\r\n\r\n" + content + "\r\n--" + boundary + "--\r\n";
    QNetworkRequest req = request(url, 0);
    req.setHeader(QNetworkRequest::ContentTypeHeader,
                  QString::fromLatin1("multipart/form-data; boundary=\"" + boundary + "\""));
    return track(post_once(nam_, req, std::move(body)), std::move(done));
}
