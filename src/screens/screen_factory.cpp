#include "screens/screen_factory.h"

#include "core/screen_constants.h"
#include "screens/intro/screen_intro.h"
#include "screens/standin/stand_in_screen.h"

using namespace ScreenConstants;

ScreenFactory app_screens(ScreenServices services)
{
    return [services, stand_ins = stand_in_screens()](const QString& name) -> std::unique_ptr<Screen> {
        if (name == SCREEN_INTRO)
            return std::make_unique<ScreenIntro>(ScreenIntro::Services{
                services.global, services.files, services.http, services.clock, services.camera,
                services.kelpo_link});
        return stand_ins(name);
    };
}
