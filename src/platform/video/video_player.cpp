/*
 * Holds the state the players share and tells views of it: each setter returns early on an
 * unchanged value and signals after storing a new one.
 */
#include "platform/video/video_player.h"

void VideoPlayer::set_video_surface(QVideoSink* surface)
{
    if (surface_ == surface)
        return;
    disconnect(surface_destroyed_);
    surface_ = surface;
    if (surface) {
        surface_destroyed_ = connect(surface, &QObject::destroyed, this, [this] {
            // The hook and the signal run after surface_ is null, so neither sees the dying sink.
            surface_ = nullptr;
            on_video_surface_changed();
            emit video_surface_changed();
        });
    }
    on_video_surface_changed();
    emit video_surface_changed();
}

void VideoPlayer::set_video_status(const QString& status)
{
    if (video_status_ == status)
        return;
    video_status_ = status;
    emit video_status_changed();
}

void VideoPlayer::set_viewport(const QRect& viewport)
{
    if (viewport_ == viewport)
        return;
    viewport_ = viewport;
    emit viewport_changed();
}
