#pragma once

#include "platform/handle.h"

#include <QElapsedTimer>
#include <QObject>

class Clock;
class GlobalObject;
class Main;
class QQuickWindow;

// Traces "home screen drawn: N ms, peak M KiB" once, when the first frame that shows the home
// screen is out (N counts from `since`), and announces it: work kept off the start-up path
// waits for it.
class FirstHomeFrame : public QObject {
    Q_OBJECT
public:
    FirstHomeFrame(QQuickWindow& window, Main& shell, QElapsedTimer since, QObject* parent = nullptr);

signals:
    // Once, right after the trace line: the start-up's own work is done.
    void drawn();

private:
    QQuickWindow& window_;
    Main& shell_;
    QElapsedTimer since_;
    QMetaObject::Connection waiting_;
};

// Walks every screen `rounds` times once the home screen is up, tracing the resident memory
// after each round ("screen cycle: round K, resident M KiB"), then closes the app. For
// measuring what repeated visits keep.
class ScreenCycle : public QObject {
    Q_OBJECT
public:
    struct Services {
        Main& shell;
        GlobalObject& global;
        Clock& clock;
        int rounds = 0;
        int settle_ms = 200;
    };
    explicit ScreenCycle(Services services, QObject* parent = nullptr);
    void start();

private:
    void next();

    Services services_;
    QStringList screens_;
    int at_ = 0;
    int round_ = 0;
    Handle settle_;
    QMetaObject::Connection waiting_;
};
