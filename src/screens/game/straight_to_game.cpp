/*
 * Waits for the home screen, then opens one game with the key it was given; an empty key leaves it
 * idle.
 */
#include "screens/game/straight_to_game.h"

#include "core/global_object.h"
#include "core/screen_constants.h"
#include "shell/main_shell.h"

StraightToGame::StraightToGame(Main& shell, GlobalObject& global, QString key, QObject* parent)
    : QObject(parent), shell_(shell), global_(global), key_(std::move(key))
{
    if (key_.isEmpty())
        return;
    waiting_ = connect(&shell_, &Main::screen_changed, this, [this] {
        if (shell_.current_slug() != ScreenConstants::SCREEN_INTRO)
            return;
        // Disconnected at once, so that a later return to the home screen does not open the game
        // again.
        disconnect(waiting_);
        // After the switch to the home screen has finished.
        QMetaObject::invokeMethod(
            this,
            [this] {
                global_.game_link = key_;
                global_.quick_game = false;
                shell_.change_screen(ScreenConstants::SCREEN_GAME);
            },
            Qt::QueuedConnection);
    });
}
