#include "platform/script_garbage.h"

#include <QQmlEngine>
#include <QQuickWindow>

ScriptGarbage::ScriptGarbage(QQmlEngine& engine, QQuickWindow& window, QObject* parent)
    : QObject(parent), engine_(engine), window_(window)
{
}

void ScriptGarbage::screen_changed()
{
    if (waiting_)
        return; // one collection after the next frame covers every change before it
    // Queued: the frame's own listeners go first, and nothing is deleted inside the frame.
    waiting_ = connect(
        &window_, &QQuickWindow::frameSwapped, this,
        [this] {
            disconnect(waiting_);
            waiting_ = {};
            engine_.collectGarbage();
        },
        Qt::QueuedConnection);
}
