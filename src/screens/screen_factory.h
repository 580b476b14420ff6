#pragma once

#include "shell/main_shell.h"

#include <QUrl>

class CameraInfo;
class Clock;
class GlobalObject;
class Http;
struct Files;

// Everything the screens need; all of it outlives the factory and every screen it builds.
struct ScreenServices {
    GlobalObject& global;
    const Files& files;
    Http& http;
    Clock& clock;
    const CameraInfo& camera;
    QUrl kelpo_link;
};

// The app's screens by name: the home screen, and stand-ins for the screens not built yet.
ScreenFactory app_screens(ScreenServices services);
