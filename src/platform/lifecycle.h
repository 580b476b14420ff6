#pragma once

#include <QObject>
#include <QString>
#include <functional>

class QWindow;

// The application's lifecycle: key-down events, deactivation, exiting, and exit.
class AppLifecycle : public QObject {
    Q_OBJECT
public:
    // Returns true when the key is consumed. text: what the key types ("" for none); in_text:
    // a text field has the focus (it gets the key unless the handler consumes it).
    using KeyHandler = std::function<bool(int key, quint32 native_code, const QString& text, bool in_text)>;

    using QObject::QObject;
    void set_key_handler(KeyHandler handler) { key_handler_ = std::move(handler); }
    bool has_key_handler() const { return bool(key_handler_); }
    // Delivers a key-down to the handler; false when there is none or it declines.
    bool key_down(int key, quint32 native_code, const QString& text = QString(), bool in_text = false)
    {
        return key_handler_ && key_handler_(key, native_code, text, in_text);
    }

    virtual void exit() = 0;

signals:
    void deactivated();
    void exiting();

private:
    KeyHandler key_handler_;
};

// Qt's application: key presses, application state hidden or suspended, a minimised window,
// aboutToQuit; exit() quits the event loop. Every key press reaches the handler first, told
// whether a text field has the focus; what the handler declines goes on to the focused item.
class QtLifecycle : public AppLifecycle {
    Q_OBJECT
public:
    explicit QtLifecycle(QObject* parent = nullptr);
    void watch_window(QWindow* window);
    void exit() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

// For tests: exit() is recorded.
class ManualLifecycle : public AppLifecycle {
    Q_OBJECT
public:
    using AppLifecycle::AppLifecycle;
    void exit() override { ++exit_calls; }
    void deactivate() { emit deactivated(); }
    void quit_event() { emit exiting(); }
    int exit_calls = 0;
};
