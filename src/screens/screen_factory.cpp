#include "screens/screen_factory.h"

#include "core/screen_constants.h"
#include "screens/intro/screen_intro.h"
#include "screens/lists/screen_selection_game.h"
#include "screens/lists/screen_selection_story.h"
#include "screens/lists/screen_selection_video.h"
#include "screens/standin/stand_in_screen.h"
#include "screens/video/screen_video.h"
#include "platform/video/video_player.h"

using namespace ScreenConstants;

ScreenFactory app_screens(ScreenServices services)
{
    return [services, stand_ins = stand_in_screens()](const QString& name) -> std::unique_ptr<Screen> {
        if (name == SCREEN_INTRO)
            return std::make_unique<ScreenIntro>(ScreenIntro::Services{
                services.global, services.files, services.http, services.clock, services.camera,
                services.kelpo_link});
        const CatalogueList::Services list{services.global, services.files, services.http, services.clock};
        if (name == SCREEN_SELECTION_VIDEO)
            return std::make_unique<ScreenSelectionVideo>(list);
        if (name == SCREEN_SELECTION_GAME)
            return std::make_unique<ScreenSelectionGame>(
                ScreenSelectionGame::Services{list, services.browser, services.monitors, services.brand_url});
        if (name == SCREEN_SELECTION_STORY)
            return std::make_unique<ScreenSelectionStory>(ScreenSelectionStory::Services{list, services.browser});
        if (name == SCREEN_VIDEO)
            return std::make_unique<ScreenVideo>(
                ScreenVideo::Services{services.global, services.clock, services.stage, services.players});
        return stand_ins(name);
    };
}
