/*
 * Steps a video from a black waiting stage to its picture by delayed calls: init waits,
 * connection_check asks or turns the stage, and set_up_video gives the player a kept file or the
 * link. pending_ holds the next step, while picture_deadline_ runs beside it until the video
 * starts, the connection is lost or the screen goes. Failures end in ask, whose OK answer
 * re-enters at connection_check, so a retry takes the whole path again. back_clicked and clean_up
 * stop both timers and release the player; clean_up also restores the stage.
 */
#include "screens/video/screen_video.h"

#include "core/catalogue/catalogue.h"
#include "core/global_object.h"
#include "core/offline/kept_songs.h"
#include "core/screen_constants.h"
#include "core/video_link.h"
#include "platform/clock.h"
#include "platform/stage.h"

// Without a players factory video_control_ stays null and the screen stays on its spinner, so code
// that uses the player tests for it first. services_ is declared first in the class, which lets
// the later initialisers read it after the parameter has been moved from.
ScreenVideo::ScreenVideo(Services services, QObject* parent)
    : Screen(ScreenConstants::SCREEN_VIDEO, parent),
      services_(std::move(services)),
      back_btn_(new BasicButton(this)),
      loading_arrow_(new LoadingSpin(services_.clock, this)),
      msg_box_(new SimpleMessageBox(this)),
      video_control_(services_.players ? services_.players() : nullptr)
{
    msg_box_->hide_message();
    // Unscaled, display_scale is 1 whatever the resolution, so there is nothing to announce.
    connect(&services_.stage, &Stage::resolution_changed, this, [this] {
        if (scaled_)
            emit display_scale_changed();
    });
}

ScreenVideo::~ScreenVideo()
{
    release_player();
}

QUrl ScreenVideo::view() const
{
    return QUrl(QStringLiteral("qrc:/pib/screens/video/VideoScreenView.qml"));
}

void ScreenVideo::setup_text(const QDomDocument& texts, const QString&)
{
    back_btn_->set_btn_txt(Catalogue::text(texts, QStringLiteral("back_btn")));
    back_btn_->set_size_texts(services_.global.every_language({QStringLiteral("back_btn")}));
    title_ = Catalogue::text(texts, QStringLiteral("no_connection_title"));
    text_ = Catalogue::text(texts, QStringLiteral("no_connection_txt"));
    cancel_ = Catalogue::text(texts, QStringLiteral("cancel_txt"));
    again_ = Catalogue::text(texts, QStringLiteral("no_connection_again"));
    // The question's two buttons at one size, in both languages.
    const QStringList answers = services_.global.every_language({QStringLiteral("cancel_txt"), QStringLiteral("no_connection_again")});
    msg_box_->ok_btn()->set_size_texts(answers);
    msg_box_->cancel_btn()->set_size_texts(answers);
    stuck_title_ = Catalogue::text(texts, QStringLiteral("video_stuck_title"));
    stuck_text_ = Catalogue::text(texts, QStringLiteral("video_stuck_txt"));
    // A catalogue from before these texts: the no-connection question's.
    if (stuck_title_.trimmed().isEmpty()) {
        stuck_title_ = title_;
        stuck_text_ = text_;
    }
}

qreal ScreenVideo::display_scale() const
{
    // The stage's height is the landscape width. With a LONG_SIDE of 960, a height of 1440 gives
    // 1.5; the cast to qreal keeps the fraction.
    return scaled_ ? qreal(services_.stage.resolution().height()) / Stage::LONG_SIDE : 1.0;
}

void ScreenVideo::set_scaled(bool on)
{
    if (scaled_ == on)
        return;
    scaled_ = on;
    emit display_scale_changed();
}

void ScreenVideo::set_parts(bool back, bool loader, bool paused_sign)
{
    back_visible_ = back;
    loader_visible_ = loader;
    play_video_visible_ = paused_sign;
    emit parts_changed();
}

void ScreenVideo::hook_back(bool on)
{
    // Dropped first, so that repeated calls with true leave one connection, not several.
    disconnect(back_hook_);
    if (on)
        back_hook_ = connect(back_btn_, &BasicButton::clicked, this, &ScreenVideo::back_clicked);
}

void ScreenVideo::init()
{
    // Black from the first moment, the stage's bands too.
    services_.stage.set_background_color(Qt::black);
    show_waiting();
    pending_ = services_.clock.call_later(CHECK_DELAY_MS, [this] { connection_check(); });
}

// Until the picture shows: the spinner on the black stage and the way back.
void ScreenVideo::show_waiting()
{
    loading_arrow_->init();
    set_parts(true, true, false);
    hook_back(true);
}

void ScreenVideo::unhook_box()
{
    for (const auto& c : box_hooks_)
        disconnect(c);
    box_hooks_.clear();
}

QString ScreenVideo::kept_file() const
{
    return services_.kept ? services_.kept->playable_file(services_.global.video_link) : QString();
}

void ScreenVideo::connection_check()
{
    msg_box_->hide_message();
    const QString& link = services_.global.video_link;
    // All three must hold to stop here: a streamed link with no network still goes ahead when a
    // kept file can play.
    if (is_stream_link(link) && !services_.global.connection()->available() && kept_file().isEmpty()) {
        show_lost_question();
        return;
    }
    set_up_page();
}

void ScreenVideo::show_lost_question()
{
    ask(title_, text_);
}

// The question over the screen: OK checks again, cancel goes back.
void ScreenVideo::ask(const QString& title, const QString& text)
{
    unhook_box();
    box_hooks_ << connect(msg_box_, &SimpleMessageBox::ok_event, this, [this] {
        // Unhooked before acting, so one question takes one answer; connection_check may ask again
        // and hook the box afresh.
        unhook_box();
        connection_check();
    });
    box_hooks_ << connect(msg_box_, &SimpleMessageBox::cancel_event, this, [this] {
        unhook_box();
        back_clicked();
    });
    // Spinner and back button go while the box is up: its cancel button is then the way back.
    loading_arrow_->clean_up();
    set_parts(false, false, false);
    hook_back(false);
    msg_box_->show_message(title, text, cancel_, again_);
}

void ScreenVideo::set_up_page()
{
    Stage& stage = services_.stage;
    stage.set_background_color(Qt::black);
    stage.set_layout(QStringLiteral("TL"), QStringLiteral("noScale"));
    stage.set_landscape(true);
    stage.set_keep_awake(true);
    // Stage units are device pixels from here: the display spans the landscape width.
    set_scaled(true);
    show_waiting();
    pending_ = services_.clock.call_later(VIDEO_DELAY_MS, [this] { set_up_video(); });
}

void ScreenVideo::set_up_video()
{
    if (!video_control_)
        return;
    // Set before show_waiting, whose parts_changed also announces player_visible.
    player_visible_ = true;
    show_waiting();
    // After a lost stream the hooks of the first try are still in place; without this a retry
    // would connect them twice.
    unhook_player();
    // Connected before the set-up calls, so a signal sent during set-up is not missed.
    stream_lost_hook_ = connect(video_control_.get(), &VideoPlayer::stream_lost, this, &ScreenVideo::on_stream_lost);
    video_start_hook_ = connect(video_control_.get(), &VideoPlayer::video_start, this, &ScreenVideo::on_video_start);
    // Checked again here: a kept file is handed out only while it is whole.
    if (const QString file = kept_file(); !file.isEmpty())
        video_control_->setup_file(file);
    else
        video_control_->setup_video(services_.global.video_link);
    taps_on_ = true;
    // Started anew on each set-up, so a retry gets the full time.
    picture_deadline_ = services_.clock.call_later(services_.picture_deadline_ms, [this] { on_no_picture(); });
}

// Nothing to see by the deadline (a silent server, a stream not found while online): the
// player lets go and the child may try again or go back.
void ScreenVideo::on_no_picture()
{
    // tour_stuck can arrive while a delayed step is waiting; left to run, it could set up the page
    // or the video under the question.
    pending_.cancel();
    taps_on_ = false;
    release_player();
    portrait();
    ask(stuck_title_, stuck_text_);
}

void ScreenVideo::tour_stuck()
{
    if (!closing_screen_)
        on_no_picture();
}

void ScreenVideo::tour_paused()
{
    // Two taps in a row fall within DOUBLE_TAP_MS, which is what stage_tap needs to pause a
    // playing video.
    stage_tap();
    stage_tap();
}

void ScreenVideo::on_video_start()
{
    picture_deadline_.cancel();
    // One start counts per set-up: a later one would hide the back button and paused sign that a
    // pause had put up.
    disconnect(video_start_hook_);
    loading_arrow_->clean_up();
    set_parts(false, false, false);
    hook_back(false);
}

void ScreenVideo::portrait()
{
    Stage& stage = services_.stage;
    set_scaled(false);
    stage.set_layout(QStringLiteral("C"), QStringLiteral("showAll"));
    stage.set_landscape(false);
}

void ScreenVideo::on_stream_lost()
{
    // With the network up the loss is passed over; if no picture has shown yet, the deadline still
    // runs and asks its own question.
    if (services_.global.connection()->available())
        return;
    picture_deadline_.cancel();
    portrait();
    pending_ = services_.clock.call_later(LOST_QUESTION_DELAY_MS, [this] { show_lost_question(); });
}

void ScreenVideo::stage_tap()
{
    if (!taps_on_ || !video_control_)
        return;
    const qint64 now = services_.clock.now_ms();
    // Taps at 10000 and 10250 ms are a double tap; at 10000 and 10300 they are not. The tap that
    // resumes is stored too, so a quick one after it can pause again.
    const bool double_tap = now - click_time < DOUBLE_TAP_MS;
    click_time = now;
    const QString status = video_control_->video_status();
    if (status == VideoPlayer::VIDEO_PLAYING && double_tap) {
        video_control_->pause_video();
        set_parts(true, loader_visible_, true);
        hook_back(true);
    } else if (status == VideoPlayer::VIDEO_PAUSED) {
        video_control_->resume_video();
        set_parts(false, loader_visible_, false);
        hook_back(false);
    }
}

void ScreenVideo::unhook_player()
{
    disconnect(stream_lost_hook_);
    disconnect(video_start_hook_);
}

void ScreenVideo::release_player()
{
    unhook_player();
    if (video_control_)
        video_control_->cleanup();
    if (player_visible_) {
        player_visible_ = false;
        emit parts_changed();
    }
}

void ScreenVideo::back_clicked()
{
    // Back can come from the button, the box's cancel or the back key; the first one counts. The
    // flag is never reset, so a screen object serves one visit.
    if (closing_screen_)
        return;
    closing_screen_ = true;
    pending_.cancel();
    picture_deadline_.cancel();
    hook_back(false);
    taps_on_ = false;
    loading_arrow_->clean_up();
    set_parts(false, false, false);
    release_player();
    // The turn comes after 500 ms and the leave 500 ms later. Both sit in pending_, so clean_up
    // can stop either.
    pending_ = services_.clock.call_later(BACK_TURN_MS, [this] {
        portrait();
        pending_ = services_.clock.call_later(BACK_LEAVE_MS,
                                              [this] { request_screen(ScreenConstants::SCREEN_SELECTION_VIDEO); });
    });
}

void ScreenVideo::clean_up()
{
    // Main calls this when the screen goes, at whatever step it stands, so each timer and hook is
    // dropped whether or not it is in use.
    services_.stage.set_background_color(QColor(QStringLiteral("#ffffff")));
    back_btn_->disable();
    hook_back(false);
    taps_on_ = false;
    unhook_box();
    msg_box_->hide_message();
    pending_.cancel();
    picture_deadline_.cancel();
    loading_arrow_->clean_up();
    services_.stage.set_keep_awake(false);
    release_player();
    // Left without back (exit, or another screen asked for): the rest of the app is portrait.
    if (services_.stage.landscape())
        portrait();
}
