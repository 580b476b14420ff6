#include "platform/http.h"

#include "platform/clock.h"

#include <QFile>
#include <QFileInfo>
#include <QHttpMultiPart>
#include <QNetworkReply>
#include <QUrlQuery>

Http::Http(int timeout_ms, qint64 max_body_bytes)
    : own_clock_(std::make_unique<QtClock>()), clock_(own_clock_.get()), timeout_ms_(timeout_ms > 0 ? timeout_ms : 20000),
      max_body_(max_body_bytes)
{
    nam_.setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
}

Http::~Http() = default;

void Http::set_deadline(Clock& clock, int deadline_ms)
{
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
    std::weak_ptr<HandleState> weak = state;
    const qint64 cap = max_bytes > 0 ? max_bytes : max_body_;
    auto too_large = std::make_shared<bool>(false);
    auto past_deadline = std::make_shared<bool>(false);
    auto deadline = std::make_shared<Handle>(
        clock_->call_later(deadline_ms > 0 ? std::min(deadline_ms, deadline_ms_) : deadline_ms_, [reply, past_deadline] {
            *past_deadline = true;
            reply->abort();
        }));
    if (cap > 0) {
        QObject::connect(reply, &QNetworkReply::downloadProgress, reply, [reply, cap, too_large](qint64 received, qint64) {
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
        s->finished = true;
        s->on_cancel = nullptr;
        HttpResult r;
        r.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        r.too_large = *too_large;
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
        if (r.status > 0 && (r.status < 200 || r.status >= 300) && r.error.isEmpty())
            r.error = QStringLiteral("HTTP %1").arg(r.status);
        done(r);
    });
    state->on_cancel = [reply, deadline] {
        deadline->cancel();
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
    return track(nam_.post(req, encode_form(fields)), std::move(done));
}

Handle Http::upload(const QUrl& url, const QString& file_field, const QString& file_path, const FormFields& fields,
                    HttpCallback done)
{
    auto* multi = new QHttpMultiPart(QHttpMultiPart::FormDataType);
    for (const auto& [k, v] : fields) {
        QHttpPart part;
        part.setHeader(QNetworkRequest::ContentDispositionHeader, QStringLiteral("form-data; name=\"%1\"").arg(k));
        part.setBody(v.toUtf8());
        multi->append(part);
    }
    auto* file = new QFile(file_path, multi);
    if (!file->open(QIODevice::ReadOnly)) {
        delete multi;
        auto state = std::make_shared<HandleState>();
        state->finished = true;
        HttpResult r;
        r.error = QStringLiteral("cannot read ") + file_path;
        done(r);
        return Handle(state);
    }
    QHttpPart part;
    part.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/octet-stream"));
    part.setHeader(QNetworkRequest::ContentDispositionHeader,
                   QStringLiteral("form-data; name=\"%1\"; filename=\"%2\"").arg(file_field, QFileInfo(file_path).fileName()));
    part.setBodyDevice(file);
    multi->append(part);
    QNetworkReply* reply = nam_.post(request(url, 0), multi);
    multi->setParent(reply);
    return track(reply, std::move(done));
}
