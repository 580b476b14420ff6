#pragma once

#include "platform/handle.h"

#include <QByteArray>
#include <QList>
#include <QNetworkAccessManager>
#include <QPair>
#include <QString>
#include <QUrl>
#include <functional>

struct HttpResult {
    int status = 0;          // HTTP status, 0 when no HTTP reply came
    QByteArray body;
    QString error;           // empty on success
    bool timed_out = false;
    bool too_large = false;

    bool replied() const { return status > 0; }
    bool ok() const { return error.isEmpty() && status >= 200 && status < 300; }
};

using HttpCallback = std::function<void(const HttpResult&)>;
using FormFields = QList<QPair<QString, QString>>;

// HTTP on QNetworkAccessManager. Every request has a transfer timeout; dropping or
// cancelling the returned handle aborts it and its callback never runs.
class Http {
public:
    explicit Http(int timeout_ms, qint64 max_body_bytes = 0);

    int timeout_ms() const { return timeout_ms_; }
    void set_max_body_bytes(qint64 bytes) { max_body_ = bytes; }

    // max_bytes 0: the instance's cap.
    [[nodiscard]] Handle get(const QUrl& url, HttpCallback done, int timeout_ms = 0, qint64 max_bytes = 0);
    [[nodiscard]] Handle head(const QUrl& url, HttpCallback done, int timeout_ms = 0);
    [[nodiscard]] Handle post_form(const QUrl& url, const FormFields& fields, HttpCallback done);
    // multipart/form-data with the file under file_field and the other fields as text parts.
    [[nodiscard]] Handle upload(const QUrl& url, const QString& file_field, const QString& file_path,
                                const FormFields& fields, HttpCallback done);

    static QByteArray encode_form(const FormFields& fields);

private:
    QNetworkRequest request(const QUrl& url, int timeout_ms) const;
    Handle track(QNetworkReply* reply, HttpCallback done, qint64 max_bytes = 0);

    QNetworkAccessManager nam_;
    int timeout_ms_;
    qint64 max_body_;
};
