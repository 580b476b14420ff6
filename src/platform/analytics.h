#pragma once

#include "platform/handle.h"

#include <QString>
#include <QStringList>
#include <QUrl>
#include <vector>

class Clock;
class Http;

// Sends screen views by name under a tracking id.
class Analytics {
public:
    virtual ~Analytics() = default;
    virtual bool supported() const = 0;
    virtual void send_view(const QString& tracking_id, const QString& view) = 0;
};

// One small form POST per view: the view name, the tracking id and a time, nothing else.
class HttpAnalytics : public Analytics {
public:
    HttpAnalytics(Http& http, Clock& clock, QUrl endpoint);
    bool supported() const override;
    void send_view(const QString& tracking_id, const QString& view) override;

private:
    Http& http_;
    Clock& clock_;
    QUrl endpoint_;
    std::vector<Handle> in_flight_;
};

// Keeps the views in memory; for tests and for machines without an endpoint.
class RecordingAnalytics : public Analytics {
public:
    explicit RecordingAnalytics(bool supported = true) : supported_(supported) {}
    bool supported() const override { return supported_; }
    void send_view(const QString& tracking_id, const QString& view) override
    {
        last_tracking_id = tracking_id;
        views << view;
    }
    QStringList views;
    QString last_tracking_id;

private:
    bool supported_;
};
