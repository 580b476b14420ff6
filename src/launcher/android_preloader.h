#pragma once

#include "launcher/preloader.h"

#include <QObject>
#include <functional>

// The launcher of this app: the module PibApp and the splash from the bundle, no delay; on
// Android a deactivation closes the app.
class AndroidPreloader : public QObject {
    Q_OBJECT
public:
    static constexpr const char* MODULE = "PibApp";
    static constexpr const char* SPLASH = "AppDefaultsForPublish/Default~iphone.png";

    struct Setup {
        QString bundle_dir;
        QString module_path; // empty: the module beside the launcher, else the installed one
        QString launcher_dir;
        int delay_ms = 0;    // testers only: the app's own launcher waits for nothing
        bool android = false;
    };
    AndroidPreloader(const Setup& setup, Clock& clock, Preloader::Runner runner, std::function<void()> exit_app,
                     QObject* parent = nullptr);

    Preloader& preloader() { return preloader_; }
    // The application was deactivated (hidden, suspended or minimised).
    void deactivated();

private:
    bool android_;
    std::function<void()> exit_app_;
    Preloader preloader_;
};
