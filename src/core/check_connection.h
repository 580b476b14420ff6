#pragma once

#include "platform/url_monitor.h"

#include <QObject>
#include <QString>
#include <memory>

// Can the device reach an address now? Keeps the last answer in ready / available and
// announces changes with found_connection / lost_connection.
class CheckConnection : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool ready READ ready NOTIFY changed)
    Q_PROPERTY(bool available READ available NOTIFY changed)

public:
    static inline const QString FOUND_CONNECTION = QStringLiteral("found_connection");
    static inline const QString LOST_CONNECTION = QStringLiteral("lost_connection");

    explicit CheckConnection(UrlMonitorFactory factory, QObject* parent = nullptr);
    ~CheckConnection() override;

    bool ready() const { return ready_; }
    bool available() const { return available_; }

    // Replaces any check in progress on this object.
    void check_url(const QUrl& address, bool persistent = false);
    void stop_checking();
    void cleanUp() { stop_checking(); }

signals:
    void found_connection();
    void lost_connection();
    void changed();

private:
    void on_status(bool available);

    UrlMonitorFactory factory_;
    std::unique_ptr<UrlMonitor> monitor_;
    bool ready_ = false;
    bool available_ = false;
    bool persistent_ = false;
    QString last_announced_;
};
