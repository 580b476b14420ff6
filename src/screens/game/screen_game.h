#pragma once

#include "controls/basic_button.h"
#include "games/game.h"
#include "platform/handle.h"
#include "shell/screen.h"

#include <QPoint>
#include <memory>

class Audio;
class Clock;
class GameRegistry;
class GlobalObject;
class Stage;

// The game host: turns the stage to landscape, scales the games' 960 × 640 design to fit the
// screen whole, centred, runs the game named by game_link, and on the way back turns the
// stage to portrait and returns to the game list. A key that names no game shows a friendly
// panel with the back button.
class ScreenGame : public Screen {
    Q_OBJECT
    Q_PROPERTY(BasicButton* back_btn READ back_btn CONSTANT)
    Q_PROPERTY(bool host_visible READ host_visible NOTIFY parts_changed)
    Q_PROPERTY(bool back_visible READ back_visible NOTIFY parts_changed)
    Q_PROPERTY(bool play_video_visible READ play_video_visible NOTIFY parts_changed)
    Q_PROPERTY(bool video_loader_visible READ video_loader_visible NOTIFY parts_changed)
    Q_PROPERTY(double host_scale READ host_scale NOTIFY placed)
    Q_PROPERTY(int host_x READ host_x NOTIFY placed)
    Q_PROPERTY(int host_y READ host_y NOTIFY placed)
    Q_PROPERTY(QObject* game READ game_object NOTIFY game_changed)
    Q_PROPERTY(QUrl game_view READ game_view NOTIFY game_changed)
    Q_PROPERTY(int game_x READ game_x NOTIFY game_changed)
    Q_PROPERTY(int game_y READ game_y NOTIFY game_changed)
    Q_PROPERTY(bool missing_game READ missing_game NOTIFY game_changed)
    Q_PROPERTY(QString missing_title READ missing_title NOTIFY game_changed)
    Q_PROPERTY(QString missing_text READ missing_text NOTIFY game_changed)
    // The language the game was started in: its view names its controls in it.
    Q_PROPERTY(QString language READ language NOTIFY game_changed)
public:
    static constexpr int TURN_DELAY_MS = 300;
    static constexpr int LAUNCH_DELAY_MS = 1000;
    static constexpr int BACK_TURN_MS = 300;
    static constexpr int BACK_LEAVE_MS = 1000;

    struct Services {
        GlobalObject& global;
        Clock& clock;
        Stage& stage;
        Audio& audio;
        const GameRegistry& games;
    };
    explicit ScreenGame(Services services, QObject* parent = nullptr);
    ~ScreenGame() override;

    // setup_text is the contract's no-op: the games carry their own texts.
    void init() override;
    void clean_up() override;
    void back_clicked() override;
    QUrl view() const override;

    // The screenshot tour: the running game starts play.
    Q_INVOKABLE void tour_play()
    {
        if (game_container_)
            game_container_->play_for_show();
    }

    // The view reports the size of the stage it draws on, in screen pixels.
    Q_INVOKABLE void set_screen_size(int width, int height);

    // The host's scale and place for a screen: the whole design, centred. Where the design at
    // the screen's height fits its width, the height fills (black at the sides); on a narrower
    // screen (4:3) the width fills instead, with black above and below.
    static double scale_for(int screen_width, int screen_height);
    static int x_for(int screen_width, double scale);
    static int y_for(int screen_height, double scale);
    // The game's place inside a host of scaled height H and width W.
    static QPoint game_place(double host_height, double host_width);

    BasicButton* back_btn() const { return back_btn_; }
    bool host_visible() const { return host_visible_; }
    bool back_visible() const { return back_visible_; }
    bool play_video_visible() const { return play_video_visible_; }
    bool video_loader_visible() const { return video_loader_visible_; }
    double host_scale() const { return host_scale_; }
    int host_x() const { return host_x_; }
    int host_y() const { return host_y_; }
    Game* game() const { return game_container_.get(); }
    QObject* game_object() const { return game_container_.get(); }
    QUrl game_view() const { return game_container_ ? game_container_->view() : QUrl(); }
    int game_x() const { return game_rect_.x(); }
    int game_y() const { return game_rect_.y(); }
    bool missing_game() const { return missing_game_; }
    QString missing_title() const { return missing_title_; }
    QString missing_text() const { return missing_text_; }
    QString language() const { return language_; }
    bool closing_screen() const { return closing_screen_; }
    bool pending() const { return tween_rotate_.pending(); }

signals:
    void parts_changed();
    void placed();
    void game_changed();

private:
    void turn_landscape();
    void settle_landscape();
    void launch();
    void hook_back(bool on);
    void remove_game();

    Services services_;
    BasicButton* back_btn_;
    std::unique_ptr<Game> game_container_;
    QPoint game_rect_;
    bool closing_screen_ = false;
    Handle tween_rotate_;
    QMetaObject::Connection back_hook_;
    bool host_visible_ = true;
    bool back_visible_ = true;
    bool play_video_visible_ = true;
    bool video_loader_visible_ = true;
    double host_scale_ = 1.0;
    int host_x_ = 0;
    int host_y_ = 0;
    int screen_width_ = 0;
    int screen_height_ = 0;
    bool missing_game_ = false;
    QString language_;
    QString missing_title_, missing_text_;
};
