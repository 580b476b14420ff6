#pragma once

#include <QElapsedTimer>
#include <functional>

class QQmlEngine;
class QQuickItem;
class QQuickWindow;
class StallWatch;

// What the launcher hands the main module: the running application's window and engine, and the
// place for the module's root in it.
struct PibModuleHost {
    int argc = 0;
    char** argv = nullptr;
    QElapsedTimer started;      // since the process started
    QQmlEngine* engine = nullptr;
    QQuickWindow* window = nullptr;
    QQuickItem* content = nullptr; // the module's root goes in here, in the splash's place
    std::function<void()> root_shown; // once the root is in `content`, with something to show
    StallWatch* stall_watch = nullptr; // --stall-watch: running from the launcher's first frame
};

class PibModule;

// The module's entry points, looked up by name once the launcher has read the module.
extern "C" {
// Builds the app and shows its root; null (with a line on stderr) when it cannot.
using PibModuleStart = PibModule* (*)(const PibModuleHost* host);
// The app's exit teardown, as the back key would run it.
using PibModuleQuit = void (*)(PibModule* module);
// After the event loop: frees the app; the process's exit status.
using PibModuleFinish = int (*)(PibModule* module, int loop_status);
// Optional, before start: fills the UI thread's caches for the first screen (its fonts) while
// the launcher would otherwise wait. It starts nothing and may be skipped.
using PibModuleWarmUp = void (*)();
}

#define PIB_MODULE_START "pib_module_start"
#define PIB_MODULE_QUIT "pib_module_quit"
#define PIB_MODULE_FINISH "pib_module_finish"
#define PIB_MODULE_WARM_UP "pib_module_warm_up"
