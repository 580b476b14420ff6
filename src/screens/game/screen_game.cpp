/*
 * Hosts one game in landscape, in timed steps: init() blackens the stage, then turn_landscape(),
 * settle_landscape() and launch() follow, the last making the game named by the global game link
 * or preparing a missing-game message. The waiting step sits in tween_rotate_, which the back
 * button reuses to turn the stage to portrait and then ask for the selection screen. clean_up()
 * cancels that step, ends the game and restores the stage settings, whichever way the screen is
 * left.
 */
#include "screens/game/screen_game.h"

#include "core/diagnostics.h"
#include "core/global_object.h"
#include "core/screen_constants.h"
#include "games/game_registry.h"
#include "platform/audio/audio.h"
#include "platform/clock.h"
#include "platform/stage.h"

#include <cmath>
#include <exception>

namespace {
// Drops the fraction, as the layout arithmetic of the stage does.
qint64 whole(double v)
{
    return qint64(std::trunc(v));
}
} // namespace

ScreenGame::ScreenGame(Services services, QObject* parent)
    : Screen(ScreenConstants::SCREEN_GAME, parent), services_(services), back_btn_(new BasicButton(this))
{
}

ScreenGame::~ScreenGame()
{
    remove_game();
}

QUrl ScreenGame::view() const
{
    return QUrl(QStringLiteral("qrc:/pib/screens/game/GameHostView.qml"));
}

// The largest scale at which the whole game still fits: by height if the scaled width stays within
// the screen, otherwise by width.
double ScreenGame::scale_for(int screen_width, int screen_height)
{
    const double by_height = screen_height / double(Game::GAME_HEIGHT);
    if (Game::GAME_WIDTH * by_height <= screen_width)
        return by_height;
    return screen_width / double(Game::GAME_WIDTH);
}

int ScreenGame::x_for(int screen_width, double scale)
{
    // The fraction goes before the halving: 101.8 left over gives 101, then 50. The shift rounds a
    // negative remainder down, so -5 gives -3.
    return int(whole(screen_width - Game::GAME_WIDTH * scale) >> 1);
}

int ScreenGame::y_for(int screen_height, double scale)
{
    return int(whole(screen_height - Game::GAME_HEIGHT * scale) >> 1);
}

QPoint ScreenGame::game_place(double host_height, double host_width)
{
    // The host that launch() passes has the game's own proportions, so less than one unit is left
    // over each way and the place comes out as 0, 0: a host height of 750.6 gives h = 750, and
    // whole() drops the 0.6.
    const double s = host_height / Game::GAME_HEIGHT;
    const qint64 w = whole(Game::GAME_WIDTH * s);
    const qint64 h = whole(Game::GAME_HEIGHT * s);
    return QPoint(int(-(whole(host_height - h) >> 1)), int(-(whole(host_width - w) >> 1)));
}

void ScreenGame::set_screen_size(int width, int height)
{
    screen_width_ = width;
    screen_height_ = height;
}

void ScreenGame::hook_back(bool on)
{
    // Dropping the old connection first keeps one click from reaching back_clicked twice when the
    // hook is set again.
    disconnect(back_hook_);
    if (on)
        back_hook_ = connect(back_btn_, &BasicButton::clicked, this, &ScreenGame::back_clicked);
}

void ScreenGame::init()
{
    services_.stage.set_background_color(Qt::black);
    hook_back(true);
    host_visible_ = false;
    emit parts_changed();
    tween_rotate_ = services_.clock.call_later(TURN_DELAY_MS, [this] { turn_landscape(); });
}

void ScreenGame::turn_landscape()
{
    services_.stage.set_landscape(true);
    tween_rotate_ = services_.clock.call_later(LAUNCH_DELAY_MS, [this] { settle_landscape(); });
}

void ScreenGame::settle_landscape()
{
    Stage& stage = services_.stage;
    stage.set_layout(QStringLiteral("TL"), QStringLiteral("noScale"));
    // A size given through set_screen_size wins; a side that is zero or negative falls back to the
    // stage's design size.
    const int width = screen_width_ > 0 ? screen_width_ : stage.design_width();
    const int height = screen_height_ > 0 ? screen_height_ : stage.design_height();
    host_scale_ = scale_for(width, height);
    host_x_ = x_for(width, host_scale_);
    host_y_ = y_for(height, host_scale_);
    emit placed();
    launch();
}

void ScreenGame::launch()
{
    const QString& key = services_.global.game_link;
    const QString language = services_.global.language();
    language_ = language;
    game_container_ = services_.games.make(key);
    if (game_container_ && game_container_->wants_touch_points())
        services_.stage.set_touch_points(true);
    if (game_container_) {
        const double h = Game::GAME_HEIGHT * host_scale_;
        const double w = Game::GAME_WIDTH * host_scale_;
        game_rect_ = game_place(h, w);
    } else {
        trace(QStringLiteral("[ScreenGame] no game for the key: ") + key);
        missing_game_ = true;
        const bool welsh = language == GlobalObject::LANG_CY;
        missing_title_ = welsh ? QStringLiteral("Wps!") : QStringLiteral("Oops!");
        missing_text_ = welsh ? QStringLiteral("Dydy'r gêm yma ddim ar gael eto. Pwysa'r saeth i ddewis gêm arall.")
                              : QStringLiteral("This game isn't here yet. Tap the arrow to choose another game.");
    }
    emit game_changed();
    host_visible_ = true;
    emit parts_changed();
    // The game starts last, once game_changed and parts_changed have gone out; one that does not
    // implement GameInit gets no call here.
    if (auto* starting = dynamic_cast<GameInit*>(game_container_.get()))
        starting->init(language);
}

void ScreenGame::back_clicked()
{
    if (closing_screen_)
        return;
    // Further clicks must not restart the two timed steps below. The game itself is only hidden
    // here and lives on until remove_game().
    closing_screen_ = true;
    hook_back(false);
    back_visible_ = false;
    play_video_visible_ = false;
    video_loader_visible_ = false;
    host_visible_ = false;
    emit parts_changed();
    // A back before the launch replaces the pending step of the turn to landscape.
    tween_rotate_ = services_.clock.call_later(BACK_TURN_MS, [this] {
        services_.stage.set_layout(QStringLiteral("C"), QStringLiteral("showAll"));
        services_.stage.set_landscape(false);
        tween_rotate_ = services_.clock.call_later(
            BACK_LEAVE_MS, [this] { request_screen(ScreenConstants::SCREEN_SELECTION_GAME); });
    });
}

void ScreenGame::remove_game()
{
    if (!game_container_)
        return;
    // Moved out first, so game_container_ is already null when game_changed is heard and a second
    // call returns early; the game is destroyed when this function returns.
    std::unique_ptr<Game> game = std::move(game_container_);
    emit game_changed(); // the view lets go of the game first
    if (auto* ending = dynamic_cast<GameEndApp*>(game.get())) {
        // Nothing thrown may escape: the destructor comes through here too, and clean_up() still
        // has the sound and the stage to restore.
        try {
            ending->endApp();
        } catch (const std::exception& e) {
            trace(QStringLiteral("[ScreenGame clean_up] endApp failed: ") + QString::fromUtf8(e.what()));
        } catch (...) {
            trace(QStringLiteral("[ScreenGame clean_up] endApp failed"));
        }
    }
}

void ScreenGame::clean_up()
{
    Stage& stage = services_.stage;
    stage.set_background_color(QColor(QStringLiteral("#ffffff")));
    back_btn_->disable();
    hook_back(false);
    // A step left waiting could otherwise launch a game or request a screen after the clean-up.
    tween_rotate_.cancel();
    remove_game();
    services_.audio.stop_all();
    // The rest of the app (the photo booth's two-finger gestures) works with the default input.
    stage.set_touch_points(false);
    // Left without back (exit, or another screen asked for): the rest of the app is portrait.
    if (stage.landscape() || stage.scale_mode() != u"showAll") {
        stage.set_layout(QStringLiteral("C"), QStringLiteral("showAll"));
        stage.set_landscape(false);
    }
}
