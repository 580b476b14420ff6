#pragma once

#include "platform/url_monitor.h"
#include "shell/main_shell.h"

#include <QUrl>
#include <functional>
#include <memory>

class CameraInfo;
class Cameras;
class Gallery;
class Clock;
class GlobalObject;
class GrownUpsGate;
class SpokenNames;
class Audio;
class Browser;
class Http;
class KeptSongs;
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
    // Links out, the game list's own one-shot checks, and the brand's web site.
    Browser& browser;
    UrlMonitorFactory monitors;
    QUrl brand_url;
    // The app's sound layer; nullptr: the games play into a silent stand-in.
    Audio* audio = nullptr;
    // The photo booth's cameras; nullptr: the device has none.
    Cameras* cameras = nullptr;
    // The community site: the home screen's sign-in.
    QUrl community_url = {};
    // The device's gallery, where the photo booth saves; nullptr: none.
    Gallery* gallery = nullptr;
    // The grown-ups' gate before every link out, the e-mail form, signing in or out and
    // removing kept songs; nullptr: those stay shut.
    GrownUpsGate* gate = nullptr;
    // The songs kept for offline play; nullptr: none are kept.
    KeptSongs* kept = nullptr;
    // Names said on the first tap of a home tile, a list entry or a game card; nullptr: none.
    SpokenNames* names = nullptr;
};

// The app's screens by name, with stand-ins for the screens not built yet.
ScreenFactory app_screens(ScreenServices services);
