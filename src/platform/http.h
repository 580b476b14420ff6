#pragma once

#include "platform/handle.h"

#include <QByteArray>
#include <QList>
#include <QNetworkAccessManager>
#include <QPair>
#include <QString>
#include <QUrl>
#include <functional>
#include <memory>

class Clock;

struct HttpResult {
    int status = 0;          // HTTP status, 0 when no HTTP reply came
    QByteArray body;         // also of a reply with an error status
    QString error;           // empty on success
    bool timed_out = false;  // the idle timeout or the overall deadline ended it
    bool too_large = false;

    bool replied() const { return status > 0; }
    bool ok() const { return error.isEmpty() && status >= 200 && status < 300; }
};

using HttpCallback = std::function<void(const HttpResult&)>;
using FormFields = QList<QPair<QString, QString>>;

// HTTP on QNetworkAccessManager. Every request has an idle timeout (no byte for that long)
// and an overall deadline on the clock (a reply trickled in byte by byte still ends);
// dropping or cancelling the returned handle aborts it and its callback never runs. A POST
// goes out once: when its connection ends without a reply it fails, never sent again.
class Http {
public:
    static constexpr int DEFAULT_DEADLINE_MS = 30000;

    explicit Http(int timeout_ms, qint64 max_body_bytes = 0);
    ~Http();

    int timeout_ms() const { return timeout_ms_; }
    int deadline_ms() const { return deadline_ms_; }
    void set_max_body_bytes(qint64 bytes) { max_body_ = bytes; }
    // The clock that times the deadlines (a clock of its own until one is given).
    void set_deadline(Clock& clock, int deadline_ms);

    // timeout_ms / deadline_ms 0: the instance's; max_bytes 0: the instance's cap.
    // A deadline is never longer than the instance's.
    [[nodiscard]] Handle get(const QUrl& url, HttpCallback done, int timeout_ms = 0, qint64 max_bytes = 0,
                             int deadline_ms = 0);
    [[nodiscard]] Handle head(const QUrl& url, HttpCallback done, int timeout_ms = 0, int deadline_ms = 0);
    // follow_redirects false: a redirect is not followed but answered as it came (a secret
    // never goes on to where a redirect points).
    [[nodiscard]] Handle post_form(const QUrl& url, const FormFields& fields, HttpCallback done,
                                   bool follow_redirects = true);
    // multipart/form-data with the file under file_field and the other fields as text parts.
    // The file is read whole when the call is made.
    [[nodiscard]] Handle upload(const QUrl& url, const QString& file_field, const QString& file_path,
                                const FormFields& fields, HttpCallback done);

    static QByteArray encode_form(const FormFields& fields);

private:
    QNetworkRequest request(const QUrl& url, int timeout_ms) const;
    Handle track(QNetworkReply* reply, HttpCallback done, qint64 max_bytes = 0, int deadline_ms = 0);

    // The clock outlives the manager, whose replies hold pending deadlines.
    std::unique_ptr<Clock> own_clock_;
    Clock* clock_;
    QNetworkAccessManager nam_;
    int timeout_ms_;
    qint64 max_body_;
    int deadline_ms_ = DEFAULT_DEADLINE_MS;
};
