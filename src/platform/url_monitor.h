#pragma once

#include "platform/clock.h"
#include "platform/handle.h"

#include <QObject>
#include <QUrl>
#include <functional>
#include <memory>

class Http;

// Reports whether an address is reachable: a first report soon after start(), and in
// persistent mode a report after each later probe.
class UrlMonitor : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    virtual void start(const QUrl& url, bool persistent) = 0;
    virtual void stop() = 0;

signals:
    void status(bool available);
};

using UrlMonitorFactory = std::function<std::unique_ptr<UrlMonitor>()>;

// Probes with an HTTP HEAD: any HTTP reply means reachable; refused, unresolvable or timed out
// means not. The first probe waits as long as its askers do: a persistent check's for the
// start-up's connectivity wait, a one-shot check's a few seconds; a refused address reports at
// once. Persistent mode probes again every interval and whenever the network changes.
class HttpUrlMonitor : public UrlMonitor {
    Q_OBJECT
public:
    static constexpr int FIRST_PROBE_TIMEOUT_MS = 10000;
    static constexpr int ONE_SHOT_TIMEOUT_MS = 5000;
    static constexpr int PROBE_TIMEOUT_MS = 4000;
    static constexpr int INTERVAL_MS = 3000;

    HttpUrlMonitor(Http& http, Clock& clock, QObject* parent = nullptr);
    ~HttpUrlMonitor() override;
    void start(const QUrl& url, bool persistent) override;
    void stop() override;

private:
    void probe();
    void on_network_changed();
    void watch_network();

    Http& http_;
    Clock& clock_;
    QUrl url_;
    bool persistent_ = false;
    bool running_ = false;
    bool first_ = true;
    Handle request_;
    Handle next_;
    QMetaObject::Connection network_changed_;
};
