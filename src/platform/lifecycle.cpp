#include "platform/lifecycle.h"

#include <QGuiApplication>
#include <QInputMethodQueryEvent>
#include <QKeyEvent>
#include <QWindow>

namespace {

// A focused object that takes text input (a text field, or an editor of the platform).
bool takes_text(QObject* focus)
{
    if (!focus)
        return false;
    QInputMethodQueryEvent query(Qt::ImEnabled);
    QCoreApplication::sendEvent(focus, &query);
    return query.value(Qt::ImEnabled).toBool();
}

} // namespace

QtLifecycle::QtLifecycle(QObject* parent) : AppLifecycle(parent)
{
    qApp->installEventFilter(this);
    connect(qApp, &QCoreApplication::aboutToQuit, this, &AppLifecycle::exiting);
    if (auto* gui = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        connect(gui, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState s) {
            if (s == Qt::ApplicationHidden || s == Qt::ApplicationSuspended)
                emit deactivated();
        });
    }
}

void QtLifecycle::watch_window(QWindow* window)
{
    connect(window, &QWindow::windowStateChanged, this, [this](Qt::WindowState s) {
        if (s == Qt::WindowMinimized)
            emit deactivated();
    });
}

void QtLifecycle::exit()
{
    QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
}

bool QtLifecycle::eventFilter(QObject* watched, QEvent* event)
{
    // A key press reaches the filter once per receiver in the chain; take it at its window.
    if (event->type() == QEvent::KeyPress && has_key_handler() && qobject_cast<QWindow*>(watched)) {
        auto* key = static_cast<QKeyEvent*>(event);
        return key_down(key->key(), key->nativeVirtualKey(), key->text(), takes_text(QGuiApplication::focusObject()));
    }
    return AppLifecycle::eventFilter(watched, event);
}
