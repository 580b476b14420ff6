#pragma once

#include "platform/url_monitor.h"

#include <QList>
#include <QPointer>

// A URL monitor whose reports the test gives; the factory keeps track of every one it made.
class ScriptedMonitor : public UrlMonitor {
    Q_OBJECT
public:
    void start(const QUrl& url, bool persistent) override
    {
        this->url = url;
        this->persistent = persistent;
        running = true;
    }
    void stop() override { running = false; }
    // Reports like the platform does: only while running.
    void report(bool available)
    {
        if (running)
            emit status(available);
    }
    QUrl url;
    bool persistent = false;
    bool running = false;
};

struct ScriptedMonitors {
    QList<QPointer<ScriptedMonitor>> made;
    UrlMonitorFactory factory()
    {
        return [this] {
            auto m = std::make_unique<ScriptedMonitor>();
            made << m.get();
            return std::unique_ptr<UrlMonitor>(std::move(m));
        };
    }
    ScriptedMonitor* last() const { return made.isEmpty() ? nullptr : made.last().data(); }
};
