#include "platform/video/stage_video_control.h"

#include "core/diagnostics.h"

#include <QAudioDevice>
#include <QAudioOutput>
#include <QMediaDevices>

namespace {
const QString TAG = QStringLiteral("[StageVideoControl] ");

// Read by GStreamer once, when it starts, so set before main runs: HTTP goes through the curl
// source, because the soup source can crash when an HLS stream is torn down mid-download.
void prefer_curl_for_http()
{
    QByteArray ranks = qgetenv("GST_PLUGIN_FEATURE_RANK");
    if (ranks.contains("httpsrc"))
        return;
    ranks += QByteArray(ranks.isEmpty() ? "" : ",") + "curlhttpsrc:MAX";
    qputenv("GST_PLUGIN_FEATURE_RANK", ranks);
}
Q_CONSTRUCTOR_FUNCTION(prefer_curl_for_http)
} // namespace

StageVideoControl::StageVideoControl(FileArea bundle, QSize resolution, QObject* parent)
    : VideoPlayer(parent), bundle_(std::move(bundle)), resolution_(resolution)
{
}

StageVideoControl::~StageVideoControl()
{
    cleanup();
}

QUrl StageVideoControl::resolve(const QString& address) const
{
    if (address.startsWith(u"http://") || address.startsWith(u"https://"))
        return QUrl(address);
    const QString path = bundle_.path(address.startsWith(u'/') ? address.mid(1) : address);
    return path.isEmpty() ? QUrl() : QUrl::fromLocalFile(path);
}

void StageVideoControl::setup_video(const QString& address)
{
    release_stream();
    address_ = address;
    url_ = resolve(address);
    lost_sent_ = false;
    opened_ = true;
    set_video_status(VIDEO_LOADING);
    trace(TAG + QStringLiteral("setup_video ") + address);
    // Opening needs no server: the connection is there on the next turn of the event loop.
    const quint64 generation = ++generation_;
    QMetaObject::invokeMethod(
        this,
        [this, generation] {
            if (generation == generation_)
                connect_stream();
        },
        Qt::QueuedConnection);
}

void StageVideoControl::connect_stream()
{
    if (!opened_)
        return;
    opened_ = false;
    if (url_.isEmpty()) {
        lost(QStringLiteral("no such file in the bundle: ") + address_);
        return;
    }
    player_ = new QMediaPlayer(this);
    // The tune goes to the default sound device; with none (a headless machine) the picture plays alone.
    if (!QMediaDevices::defaultAudioOutput().isNull())
        player_->setAudioOutput(new QAudioOutput(player_));
    connect(player_, &QMediaPlayer::mediaStatusChanged, this, &StageVideoControl::on_media_status);
    connect(player_, &QMediaPlayer::errorOccurred, this, &StageVideoControl::on_error);
    // Playing has started once the position moves: the first picture is up by then, and the
    // pipeline has finished starting (pausing it any earlier can leave it stuck).
    connect(player_, &QMediaPlayer::positionChanged, this, [this](qint64 position) {
        if (position > 0)
            playing_started();
    });
    attach_output();
    set_viewport(QRect(0, 0, resolution_.height(), resolution_.width()));
    player_->setSource(url_);
    player_->play();
}

void StageVideoControl::pause_video()
{
    set_video_status(VIDEO_PAUSED);
    if (player_)
        player_->pause();
}

void StageVideoControl::resume_video()
{
    set_video_status(VIDEO_PLAYING);
    if (player_)
        player_->play();
}

void StageVideoControl::cleanup()
{
    ++generation_;
    opened_ = false;
    release_stream();
}

QVideoSink* StageVideoControl::output_sink()
{
    if (video_surface())
        return video_surface();
    if (!own_sink_)
        own_sink_ = new QVideoSink(this);
    return own_sink_;
}

void StageVideoControl::on_video_surface_changed()
{
    trace(TAG + (video_surface() ? QStringLiteral("showing on the view's surface")
                                 : QStringLiteral("no view: pictures go to the player's own sink")));
    if (player_)
        attach_output();
}

void StageVideoControl::attach_output()
{
    QVideoSink* sink = output_sink();
    // A playing pipeline stalls when its sink is swapped; swap it while paused.
    const bool playing = player_->playbackState() == QMediaPlayer::PlayingState;
    if (playing)
        player_->pause();
    player_->setVideoSink(nullptr);
    player_->setVideoSink(sink);
    if (playing)
        player_->play();
}

void StageVideoControl::release_stream()
{
    if (player_) {
        QMediaPlayer* player = player_;
        player_ = nullptr;
        disconnect(player, nullptr, this, nullptr);
        // No picture goes to the surface from now on. Deleting is the quick way down (stop() and
        // clearing the source each wait up to a second for the pipeline); it goes on the next turn
        // of the event loop, as this may run inside one of the player's own reports.
        player->setVideoSink(nullptr);
        player->deleteLater();
    }
    set_viewport(QRect());
}

void StageVideoControl::on_media_status(QMediaPlayer::MediaStatus status)
{
    if (status == QMediaPlayer::EndOfMedia) {
        player_->setPosition(0);
        player_->play();
    } else if (status == QMediaPlayer::InvalidMedia) {
        lost(QStringLiteral("cannot play ") + address_);
    }
}

void StageVideoControl::on_error(QMediaPlayer::Error error, const QString& text)
{
    trace(TAG + QStringLiteral("error: ") + text);
    if (error == QMediaPlayer::ResourceError || error == QMediaPlayer::NetworkError ||
        error == QMediaPlayer::AccessDeniedError)
        lost(text);
}

void StageVideoControl::playing_started()
{
    if (video_status() != VIDEO_LOADING || !player_)
        return;
    const quint64 generation = generation_;
    emit video_start();
    // Listeners of video_start still read VIDEO_LOADING; one of them may have paused or left.
    if (generation == generation_ && video_status() == VIDEO_LOADING)
        set_video_status(VIDEO_PLAYING);
}

void StageVideoControl::lost(const QString& why)
{
    if (lost_sent_)
        return;
    lost_sent_ = true;
    trace(TAG + QStringLiteral("stream lost: ") + why);
    emit stream_lost();
}
