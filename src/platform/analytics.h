#pragma once

#include "platform/handle.h"

#include <QString>
#include <QStringList>
#include <QUrl>
#include <vector>

class Clock;
class Http;

// Sends views by name under a tracking id: the screens, and what a child opened ("song:NAME",
// "game:NAME", "story:NAME", "promo:NAME") with the language it was opened in.
class Analytics {
public:
    virtual ~Analytics() = default;
    virtual bool supported() const = 0;
    // language: "cy" or "en", or empty for none.
    virtual void send_view(const QString& tracking_id, const QString& view, const QString& language) = 0;
};

// One small form POST per view: the view name, the tracking id, a time and the language when
// there is one, nothing else.
class HttpAnalytics : public Analytics {
public:
    HttpAnalytics(Http& http, Clock& clock, QUrl endpoint);
    bool supported() const override;
    void send_view(const QString& tracking_id, const QString& view, const QString& language) override;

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
    void send_view(const QString& tracking_id, const QString& view, const QString& language) override
    {
        last_tracking_id = tracking_id;
        views << view;
        languages << language;
    }
    QStringList views;
    QStringList languages;
    QString last_tracking_id;

private:
    bool supported_;
};
