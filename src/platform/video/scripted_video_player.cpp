/*
 * Plays no media: player calls are logged in calls and set the status and viewport as a stream
 * would, while the test fires the events through start() and lose(). Both need a setup first and
 * return false again after cleanup().
 */
#include "platform/video/scripted_video_player.h"

#include "platform/stage.h"

void ScriptedVideoPlayer::setup_video(const QString& address)
{
    calls << QStringLiteral("setup_video ") + address;
    address_ = address;
    set_up_ = true;
    set_video_status(VIDEO_LOADING);
    set_viewport(QRect(0, 0, Stage::LONG_SIDE, Stage::SHORT_SIDE));
}

void ScriptedVideoPlayer::setup_file(const QString& path)
{
    setup_video(path);
    // setup_video has just logged an entry of its own; overwriting it leaves one line per call.
    calls.last() = QStringLiteral("setup_file ") + path;
}

void ScriptedVideoPlayer::connect_stream()
{
    calls << QStringLiteral("connect_stream");
}

void ScriptedVideoPlayer::pause_video()
{
    calls << QStringLiteral("pause_video");
    set_video_status(VIDEO_PAUSED);
}

void ScriptedVideoPlayer::resume_video()
{
    calls << QStringLiteral("resume_video");
    set_video_status(VIDEO_PLAYING);
}

void ScriptedVideoPlayer::cleanup()
{
    calls << QStringLiteral("cleanup");
    set_up_ = false;
    set_viewport(QRect());
}

bool ScriptedVideoPlayer::start()
{
    if (!set_up_)
        return false;
    if (video_status() == VIDEO_LOADING) {
        emit video_start();
        // A video_start listener may have paused or cleaned up, and its outcome must stand.
        if (set_up_ && video_status() == VIDEO_LOADING)
            set_video_status(VIDEO_PLAYING);
    }
    return true;
}

bool ScriptedVideoPlayer::lose()
{
    if (!set_up_)
        return false;
    emit stream_lost();
    return true;
}
