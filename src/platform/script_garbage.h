#pragma once

#include <QObject>

class QQmlEngine;
class QQuickWindow;

// Runs the QML engine's collector once the window has drawn a new screen. The views of the
// screen that went leave their script objects behind, and the engine would keep them until its
// own limits are reached: memory crept up over the first rounds of screens. The collection runs
// from the event loop after the frame, so the new screen's first frame never waits for it.
class ScriptGarbage : public QObject {
    Q_OBJECT
public:
    ScriptGarbage(QQmlEngine& engine, QQuickWindow& window, QObject* parent = nullptr);

    // The screen has changed: collect after the next frame.
    void screen_changed();

private:
    QQmlEngine& engine_;
    QQuickWindow& window_;
    QMetaObject::Connection waiting_;
};
