#pragma once

#include "platform/handle.h"

#include <QFile>
#include <QObject>
#include <QString>
#include <QUrl>
#include <functional>

class Clock;

// Shows one thing at a time: the splash picture, then the main module once it has been read and
// started and its root has something to show (until then the splash stays, so no frame shows a
// half-made app). Without a splash it shows a loading notice with the share read; when the module file
// is missing or damaged (its headers checked before anything maps it) it shows only a notice
// naming it, with the reason.
class Preloader : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString notice READ notice NOTIFY notice_changed)
    Q_PROPERTY(QUrl splash READ splash NOTIFY splash_changed)

public:
    // Reads as much per step before giving the event loop back.
    static constexpr qint64 CHUNK_BYTES = 256 * 1024;

    struct Setup {
        QString module_path;  // the module file in the bundle
        QString splash_path;  // the splash picture; missing: none
        int delay_ms = 0;     // after the splash is shown, before the module is read
    };
    // Runs the module that was read; false (with a reason) when it cannot be started.
    using Runner = std::function<bool(const QString& module_path, QString* error)>;

    Preloader(Setup setup, Clock& clock, Runner runner, QObject* parent = nullptr);

    // The module file name of a base name, with this platform's extension.
    static QString module_file_name(const QString& base);

    const Setup& setup() const { return setup_; }
    QString notice() const { return shown_ ? notice_ : QString(); }
    QUrl splash() const { return splash_; }
    bool reading() const { return file_.isOpen(); }
    bool running() const { return running_; }
    // The module file is missing or damaged: only the notice shows, nothing is read or run.
    bool refused() const { return refused_; }
    // Placed, and the module is on its way: to be read or started, not held by the delay and
    // not failed.
    bool starting() const { return placed_ && !refused_ && !failed_ && !running_ && !delaying_; }

    // The view is on the stage: show the notice, or the splash, or start reading.
    void placed();
    // The first frame with the splash is out.
    void splash_shown();
    // The running module's root shows something of its own: it replaces the splash.
    void module_shown();

signals:
    void progress(double fraction);
    void init();
    void notice_changed();
    void splash_changed();

private:
    void start_reading();
    void read_step();
    void set_notice(const QString& text);
    bool progress_heard() const;
    // The module has started: the notice goes.
    void module_initialised();

    Setup setup_;
    Clock& clock_;
    Runner runner_;
    QString notice_;
    bool shown_ = false;
    bool refused_ = false;
    bool placed_ = false;
    bool running_ = false;
    bool failed_ = false;
    bool delaying_ = false;
    QUrl splash_;
    QFile file_;
    qint64 size_ = 0;
    qint64 read_ = 0;
    int percent_ = -1;
    Handle step_;
};
