/*
 * Runs one monitor at a time, made by the factory, and turns its reports into state and signals.
 * The last answer outlives the monitor, so available() can still be asked after a check ends.
 */
#include "core/check_connection.h"

#include "core/diagnostics.h"

CheckConnection::CheckConnection(UrlMonitorFactory factory, QObject* parent) : QObject(parent), factory_(std::move(factory)) {}

CheckConnection::~CheckConnection()
{
    stop_checking();
}

void CheckConnection::check_url(const QUrl& address, bool persistent)
{
    trace(QStringLiteral("[check_url]"));
    persistent_ = persistent;
    // Forgetting the last answer makes the first report of a new check count as news, even if it
    // is the same.
    last_announced_.clear();
    stop_checking();
    monitor_ = factory_();
    connect(monitor_.get(), &UrlMonitor::status, this, &CheckConnection::on_status);
    monitor_->start(address, persistent);
}

void CheckConnection::stop_checking()
{
    if (!monitor_)
        return;
    monitor_->disconnect(this);
    monitor_->stop();
    // A report may be on its way up the stack of this very monitor.
    monitor_.release()->deleteLater();
}

void CheckConnection::on_status(bool available)
{
    trace(QStringLiteral("[monitor.available]"));
    available_ = available;
    ready_ = true;
    emit changed();
    const QString answer = available ? QStringLiteral("true") : QStringLiteral("false");
    const bool announce = answer != last_announced_;
    // Stopped before the announcement, so that a slot which calls check_url again does not have
    // its new monitor stopped here.
    if (!persistent_)
        stop_checking();
    if (announce) {
        last_announced_ = answer;
        if (available)
            emit found_connection();
        else
            emit lost_connection();
    }
}
