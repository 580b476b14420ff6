#include "screens/screen_factory.h"

#include "core/screen_constants.h"
#include "games/game_registry.h"
#include "games/random_source.h"
#include "platform/audio/recording_audio.h"
#include "platform/http.h"
#include "screens/game/screen_game.h"
#include "screens/intro/screen_intro.h"
#include "screens/lists/screen_selection_game.h"
#include "screens/lists/screen_selection_story.h"
#include "screens/lists/screen_selection_video.h"
#include "screens/photo/screen_photo.h"
#include "screens/standin/stand_in_screen.h"
#include "screens/video/screen_video.h"
#include "platform/video/video_player.h"

using namespace ScreenConstants;

namespace {
// The games' surroundings, made once for the whole run.
struct GameWorld {
    // Members initialise in declaration order, and each step needs the one before: audio may bind
    // to *silent, and games takes random and audio. Reordering the fields would bind to an object
    // not yet made. The slash added to the URL makes a relative name resolve inside img/games
    // rather than beside it.
    explicit GameWorld(const ScreenServices& s)
        : silent(s.audio ? nullptr : std::make_unique<RecordingAudio>(s.files.bundle, s.clock)),
          audio(s.audio ? *s.audio : *silent),
          games(app_games(GameServices{s.clock, random, audio,
                                       QUrl::fromLocalFile(s.files.bundle.path(QStringLiteral("img/games")) + u'/')}))
    {
    }
    SeededRandom random;
    // Null when the app supplies its own sound layer; otherwise it owns what audio refers to.
    std::unique_ptr<RecordingAudio> silent;
    Audio& audio;
    GameRegistry games;
};
} // namespace

ScreenFactory app_screens(ScreenServices services)
{
    // Shared pointers let copies of the closure use one world, which a unique_ptr member makes
    // uncopyable.
    auto game_world = std::make_shared<GameWorld>(services);
    auto no_cameras = std::make_shared<NoCameras>();
    return [services, game_world, no_cameras, stand_ins = stand_in_screens()](const QString& name) -> std::unique_ptr<Screen> {
        if (name == SCREEN_INTRO)
            return std::make_unique<ScreenIntro>(ScreenIntro::Services{
                services.global, services.files, services.http, services.clock, services.camera,
                services.kelpo_link, &services.browser, services.monitors, services.community_url, services.gate,
                services.names});
        const CatalogueList::Services list{services.global, services.files, services.http, services.clock,
                                           services.gate, services.names};
        if (name == SCREEN_SELECTION_VIDEO)
            return std::make_unique<ScreenSelectionVideo>(
                ScreenSelectionVideo::Services{list, services.kept});
        if (name == SCREEN_SELECTION_GAME)
            return std::make_unique<ScreenSelectionGame>(
                ScreenSelectionGame::Services{list, services.browser, services.monitors, services.brand_url});
        if (name == SCREEN_SELECTION_STORY)
            return std::make_unique<ScreenSelectionStory>(ScreenSelectionStory::Services{list, services.browser});
        if (name == SCREEN_VIDEO)
            return std::make_unique<ScreenVideo>(
                ScreenVideo::Services{services.global, services.clock, services.stage, services.players,
                                      services.http.deadline_ms(), services.kept});
        if (name == SCREEN_PHOTO) {
            // The screen size keeps its default of 640 by 960; the fields declared after it are
            // therefore set by name.
            ScreenPhoto::Services photo{services.global, services.clock,
                                        services.cameras ? *services.cameras : *no_cameras, services.files.bundle};
            photo.http = &services.http;
            photo.gallery = services.gallery;
            photo.stage = &services.stage;
            photo.gate = services.gate;
            return std::make_unique<ScreenPhoto>(photo);
        }
        if (name == SCREEN_GAME)
            return std::make_unique<ScreenGame>(ScreenGame::Services{
                services.global, services.clock, services.stage, game_world->audio, game_world->games});
        return stand_ins(name);
    };
}
