#pragma once

#include "platform/file_area.h"
#include "platform/stage.h"
#include "platform/video/video_player.h"

#include <QMediaPlayer>
#include <QPointer>
#include <QSize>
#include <QUrl>

// The video player on Qt Multimedia. Pictures go to the view's surface while a view shows the
// player, else to a sink of the player's own, so that it also plays with no view (headless).
// The viewport is the landscape stage: width resolution Y, height resolution X, where the
// resolution is the screen's portrait size (X its width, Y its height).
class StageVideoControl : public VideoPlayer {
    Q_OBJECT

public:
    static constexpr QSize DEFAULT_RESOLUTION{Stage::SHORT_SIDE, Stage::LONG_SIDE};

    explicit StageVideoControl(FileArea bundle, QSize resolution = DEFAULT_RESOLUTION, QObject* parent = nullptr);
    ~StageVideoControl() override;

    void setup_video(const QString& address) override;
    void connect_stream() override;
    void pause_video() override;
    void resume_video() override;
    void cleanup() override;

    // What an address plays: http:// and https:// as given, any other address is a file of the
    // bundle ("/video/a.mp4" is video/a.mp4 there). Empty when it names no safe bundle path.
    QUrl resolve(const QString& address) const;
    // The address kept by the last setup_video.
    QString address() const { return address_; }
    // The stream while one runs, else null.
    QMediaPlayer* media_player() const { return player_; }
    // Where pictures go now: the view's surface, or the player's own sink.
    QVideoSink* output_sink();

protected:
    void on_video_surface_changed() override;

private:
    void attach_output();
    void release_stream();
    void on_media_status(QMediaPlayer::MediaStatus status);
    void on_error(QMediaPlayer::Error error, const QString& text);
    void playing_started();
    void lost(const QString& why);

    FileArea bundle_;
    QSize resolution_;
    QString address_;
    QUrl url_;
    bool opened_ = false;    // setup_video ran and the stream is not connected yet
    bool lost_sent_ = false; // stream_lost is sent once per setup_video
    quint64 generation_ = 0; // bumped by setup_video and cleanup: stale queued calls do nothing
    QPointer<QMediaPlayer> player_;
    QVideoSink* own_sink_ = nullptr;
};
