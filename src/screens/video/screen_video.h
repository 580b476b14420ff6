#pragma once

#include "controls/basic_button.h"
#include "controls/loading_spin.h"
#include "controls/simple_message_box.h"
#include "platform/handle.h"
#include "platform/video/video_player.h"
#include "shell/screen.h"

#include <functional>
#include <memory>

class Clock;
class GlobalObject;
class KeptSongs;
class Stage;

// Plays video_link full screen in landscape (a song kept on the device from its file, with no
// need of the network): a connection check for streamed links, the turn to
// landscape, the spinner and the back button from the first moment until the picture shows (and
// a question when none has shown by the deadline), double tap to pause, one tap to resume, and
// back to the video list through a portrait turn.
class ScreenVideo : public Screen {
    Q_OBJECT
    Q_PROPERTY(BasicButton* back_btn READ back_btn CONSTANT)
    Q_PROPERTY(bool back_visible READ back_visible NOTIFY parts_changed)
    Q_PROPERTY(bool loader_visible READ loader_visible NOTIFY parts_changed)
    Q_PROPERTY(LoadingSpin* loading_arrow READ loading_arrow CONSTANT)
    Q_PROPERTY(bool play_video_visible READ play_video_visible NOTIFY parts_changed)
    Q_PROPERTY(SimpleMessageBox* msg_box READ msg_box CONSTANT)
    Q_PROPERTY(VideoPlayer* video_control READ video_control CONSTANT)
    Q_PROPERTY(bool player_visible READ player_visible NOTIFY parts_changed)
    Q_PROPERTY(qreal display_scale READ display_scale NOTIFY display_scale_changed)
public:
    static constexpr int CHECK_DELAY_MS = 1000;
    static constexpr int VIDEO_DELAY_MS = 1000;
    static constexpr int LOST_QUESTION_DELAY_MS = 1000;
    static constexpr int BACK_TURN_MS = 500;
    static constexpr int BACK_LEAVE_MS = 500;
    static constexpr int DOUBLE_TAP_MS = 300;

    // How long a set-up video may take to show its picture; the app's request deadline.
    static constexpr int DEFAULT_PICTURE_DEADLINE_MS = 30000;

    using PlayerFactory = std::function<std::unique_ptr<VideoPlayer>()>;
    struct Services {
        GlobalObject& global;
        Clock& clock;
        Stage& stage;
        PlayerFactory players;
        // No picture this long after the player is set up: the player is let go and the child
        // asked whether to try again.
        int picture_deadline_ms = DEFAULT_PICTURE_DEADLINE_MS;
        // The songs kept for offline play; nullptr: none.
        const KeptSongs* kept = nullptr;
    };
    explicit ScreenVideo(Services services, QObject* parent = nullptr);
    ~ScreenVideo() override;

    void setup_text(const QDomDocument& texts, const QString& language) override;
    void init() override;
    void clean_up() override;
    void back_clicked() override;
    QUrl view() const override;

    // A tap anywhere on the stage but the back button.
    Q_INVOKABLE void stage_tap();
    // Screenshot tour pose: the question of a song that shows no picture by the deadline.
    Q_INVOKABLE void tour_stuck();
    // Screenshot tour pose: the song paused by a double tap, its back button showing.
    Q_INVOKABLE void tour_paused();

    BasicButton* back_btn() const { return back_btn_; }
    bool back_visible() const { return back_visible_; }
    bool loader_visible() const { return loader_visible_; }
    LoadingSpin* loading_arrow() const { return loading_arrow_; }
    bool play_video_visible() const { return play_video_visible_; }
    SimpleMessageBox* msg_box() const { return msg_box_; }
    VideoPlayer* video_control() const { return video_control_.get(); }
    bool player_visible() const { return player_visible_; }
    bool closing_screen() const { return closing_screen_; }
    // The scale of the screen's own display: from the turn to landscape, its 960-unit design
    // width spans the screen's landscape width (resolution Y); 1 otherwise.
    qreal display_scale() const;

signals:
    void parts_changed();
    void display_scale_changed();

private:
    // The kept copy of video_link to play, or empty.
    QString kept_file() const;
    void show_waiting();
    void connection_check();
    void show_lost_question();
    void ask(const QString& title, const QString& text);
    void on_no_picture();
    void set_up_page();
    void set_up_video();
    void on_video_start();
    void on_stream_lost();
    void portrait();
    void hook_back(bool on);
    void unhook_player();
    void release_player();
    void set_parts(bool back, bool loader, bool paused_sign);
    void unhook_box();
    void set_scaled(bool on);

    Services services_;
    BasicButton* back_btn_;
    LoadingSpin* loading_arrow_;
    SimpleMessageBox* msg_box_;
    std::unique_ptr<VideoPlayer> video_control_;
    bool back_visible_ = false;
    bool loader_visible_ = false;
    bool play_video_visible_ = false;
    bool player_visible_ = false;
    bool closing_screen_ = false;
    bool taps_on_ = false;
    bool scaled_ = false;
    qint64 click_time = 0;
    Handle pending_;
    // Runs beside the delayed steps: from the player's set-up until its first picture.
    Handle picture_deadline_;
    QString title_, text_, cancel_, again_;
    QString stuck_title_, stuck_text_;
    QMetaObject::Connection back_hook_;
    QList<QMetaObject::Connection> box_hooks_;
    QMetaObject::Connection stream_lost_hook_;
    QMetaObject::Connection video_start_hook_;
};
