#include "screens/screen_factory.h"

#include "core/screen_constants.h"
#include "screens/intro/screen_intro.h"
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
        if (name == SCREEN_VIDEO)
            return std::make_unique<ScreenVideo>(
                ScreenVideo::Services{services.global, services.clock, services.stage, services.players});
        return stand_ins(name);
    };
}
