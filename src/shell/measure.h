#pragma once

#include "platform/handle.h"

#include <QElapsedTimer>
#include <QObject>

class Clock;
class GlobalObject;
class Main;
class QQuickWindow;
class StallWatch;

// Traces "home screen drawn: N ms, peak M KiB" once, when the first frame that shows the
// finished home screen is out (N counts from `since`), and announces it: work kept off the
// start-up path waits for it. Finished: the promo carousel is showing, with its shown slide's
// banner picture decoded before the frame began (or with no slides at all).
class FirstHomeFrame : public QObject {
    Q_OBJECT
public:
    FirstHomeFrame(QQuickWindow& window, Main& shell, QElapsedTimer since, QObject* parent = nullptr);

    // The home screen as the window shows it now is finished.
    static bool home_finished(QQuickWindow& window, Main& shell);

signals:
    // Once, right after the trace line: the start-up's own work is done.
    void drawn();

private:
    void arm();

    QQuickWindow& window_;
    Main& shell_;
    QElapsedTimer since_;
    bool finished_at_frame_start_ = false;
    QMetaObject::Connection waiting_;
    QList<QMetaObject::Connection> frames_;
};

// Walks every screen `rounds` times once the home screen is up, tracing the resident memory
// after each round ("screen cycle: round K, resident M KiB"), then closes the app. Each screen
// is given its own waits before the next switch: the game host its turn and launch, the video
// screen the start of its song; then `settle_ms` more. With a stall watch, each switch is a
// phase of it ("switch to <screen>", until the next switch). For measuring what repeated visits
// keep.
class ScreenCycle : public QObject {
    Q_OBJECT
public:
    static constexpr int VIDEO_WAIT_MS = 20000; // at most, for the song to start

    struct Services {
        Main& shell;
        GlobalObject& global;
        Clock& clock;
        int rounds = 0;
        int settle_ms = 200;
        StallWatch* watch = nullptr;
    };
    explicit ScreenCycle(Services services, QObject* parent = nullptr);
    void start();

private:
    void next();
    // Waits for what the screen just shown does by itself, then settles.
    void wait_on_screen(const QString& screen);

    Services services_;
    QStringList screens_;
    int at_ = 0;
    int round_ = 0;
    Handle settle_;
    QMetaObject::Connection waiting_;
};
