#pragma once

#include "platform/video/video_player.h"

#include <QStringList>

// A stand-in player for screen tests: records each call ("setup_video /video/a.mp4",
// "pause_video", ...) and sends its events when the test says so, as the real player would.
class ScriptedVideoPlayer : public VideoPlayer {
    Q_OBJECT

public:
    using VideoPlayer::VideoPlayer;

    void setup_video(const QString& address) override;
    void setup_file(const QString& path) override;
    void connect_stream() override;
    void pause_video() override;
    void resume_video() override;
    void cleanup() override;

    // The picture shows: video_start (only the first time after setup_video), then VIDEO_PLAYING.
    // False, sending nothing, when no stream is set up.
    bool start();
    // The address cannot be played: stream_lost. False, sending nothing, when none is set up.
    bool lose();

    bool set_up() const { return set_up_; }
    QString address() const { return address_; }
    QStringList calls;

private:
    bool set_up_ = false;
    QString address_;
};
