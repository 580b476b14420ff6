#pragma once

#include "shell/main_shell.h"

#include <QUrl>
#include <functional>
#include <memory>

class CameraInfo;
class Clock;
class GlobalObject;
class Http;
class Stage;
class VideoPlayer;
struct Files;

// Everything the screens need; all of it outlives the factory and every screen it builds.
struct ScreenServices {
    GlobalObject& global;
    const Files& files;
    Http& http;
    Clock& clock;
    const CameraInfo& camera;
    QUrl kelpo_link;
    Stage& stage;
    // Makes the video screen's player.
    std::function<std::unique_ptr<VideoPlayer>()> players;
};

// The app's screens by name, with stand-ins for the screens not built yet.
ScreenFactory app_screens(ScreenServices services);
