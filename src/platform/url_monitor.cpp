/*
 * Runs a chain of HEAD requests in which each persistent reply schedules the next probe, while a
 * one-shot check ends with its reply. The handles request_ and next_ hold the request under way
 * and the waiting timer, and stop() cancels both.
 */
#include "platform/url_monitor.h"

#include "platform/http.h"

#include <QNetworkInformation>

HttpUrlMonitor::HttpUrlMonitor(Http& http, Clock& clock, QObject* parent) : UrlMonitor(parent), http_(http), clock_(clock) {}

HttpUrlMonitor::~HttpUrlMonitor()
{
    stop();
}

void HttpUrlMonitor::start(const QUrl& url, bool persistent)
{
    stop();
    url_ = url;
    persistent_ = persistent;
    running_ = true;
    first_ = true;
    probe();
}

// The system's network reports come from a plugin that is slow to load: from the second probe
// on, off the start-up's path.
void HttpUrlMonitor::watch_network()
{
    // Connects at most once per run; if no backend loads, the next probe tries again.
    if (network_changed_ || !running_ || !persistent_)
        return;
    if (QNetworkInformation::instance() || QNetworkInformation::loadDefaultBackend()) {
        network_changed_ = connect(QNetworkInformation::instance(), &QNetworkInformation::reachabilityChanged, this,
                                   &HttpUrlMonitor::on_network_changed);
    }
}

void HttpUrlMonitor::stop()
{
    running_ = false;
    request_.cancel();
    next_.cancel();
    disconnect(network_changed_);
}

void HttpUrlMonitor::on_network_changed()
{
    // A probe under way will report anyway. Otherwise the waiting one is cancelled first, so that
    // two chains never run side by side.
    if (running_ && !request_.pending()) {
        next_.cancel();
        probe();
    }
}

void HttpUrlMonitor::probe()
{
    if (!first_)
        watch_network();
    // Chosen before first_ is cleared: 10000 ms for a first persistent probe, 5000 for a one-shot,
    // 4000 for later ones.
    const int timeout = !first_ ? PROBE_TIMEOUT_MS : persistent_ ? FIRST_PROBE_TIMEOUT_MS : ONE_SHOT_TIMEOUT_MS;
    first_ = false;
    request_ = http_.head(
        url_,
        [this](const HttpResult& r) {
            const bool available = r.replied();
            // Scheduled before the signal goes out, so a listener that calls stop() also cancels
            // the next probe.
            if (persistent_)
                next_ = clock_.call_later(INTERVAL_MS, [this] { probe(); });
            else
                running_ = false;
            emit status(available);
        },
        timeout, timeout);
}
