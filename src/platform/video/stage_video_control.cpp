#include "platform/video/stage_video_control.h"

#include "core/diagnostics.h"

#include <QAudioDevice>
#include <QAudioOutput>
#include <QCoreApplication>
#include <QMediaDevices>
#include <QThread>
#include <QVideoFrame>
#include <QVideoSink>

#ifdef __GLIBC__
#include <malloc.h>
#endif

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

// Each stream starts and ends a dozen threads. With glibc's default of up to eight heaps per core,
// a new thread often takes a heap of its own and every visit leaves freed memory spread over
// more of them; a few shared heaps keep the memory of repeated videos flat. Also set before main
// runs, while there is one thread; MALLOC_ARENA_MAX, when given, wins.
void limit_heaps()
{
#ifdef __GLIBC__
    if (qEnvironmentVariableIsEmpty("MALLOC_ARENA_MAX"))
        mallopt(M_ARENA_MAX, 4);
#endif
}
Q_CONSTRUCTOR_FUNCTION(limit_heaps)

QThread* running_media_thread = nullptr;

// At the application's end: the teardowns already asked for run, then the thread ends.
void stop_media_thread()
{
    QThread* thread = running_media_thread;
    running_media_thread = nullptr;
    if (!thread)
        return;
    QObject last_call;
    last_call.moveToThread(thread);
    QMetaObject::invokeMethod(&last_call, [thread] { thread->quit(); }, Qt::QueuedConnection);
    thread->wait();
    delete thread;
}
} // namespace

// One stream, on the media thread from its start to its end: the platform's player with a sink of
// its own. Pictures, position and play state go out as signals, which reach the UI thread queued.
class VideoStream : public QObject {
    Q_OBJECT

public:
    explicit VideoStream(std::shared_ptr<std::atomic<int>> live) : live_(std::move(live)) { ++*live_; }
    ~VideoStream() override { --*live_; }

    void open(const QUrl& url)
    {
        player_ = new QMediaPlayer(this);
        // The tune goes to the default sound device; with none (a headless machine) the picture plays alone.
        if (!QMediaDevices::defaultAudioOutput().isNull())
            player_->setAudioOutput(new QAudioOutput(player_));
        sink_ = new QVideoSink(this);
        connect(sink_, &QVideoSink::videoFrameChanged, this, &VideoStream::frame);
        player_->setVideoSink(sink_);
        connect(player_, &QMediaPlayer::mediaStatusChanged, this, [this](QMediaPlayer::MediaStatus status) {
            if (status == QMediaPlayer::EndOfMedia) {
                player_->setPosition(0);
                player_->play();
            } else if (status == QMediaPlayer::InvalidMedia) {
                emit lost(QStringLiteral("cannot play the address"));
            }
        });
        connect(player_, &QMediaPlayer::errorOccurred, this,
                [this](QMediaPlayer::Error error, const QString& text) { emit failed(int(error), text); });
        connect(player_, &QMediaPlayer::positionChanged, this, &VideoStream::position_changed);
        connect(player_, &QMediaPlayer::durationChanged, this, &VideoStream::duration_changed);
        connect(player_, &QMediaPlayer::hasAudioChanged, this, &VideoStream::audio_changed);
        connect(player_, &QMediaPlayer::playbackStateChanged, this, &VideoStream::playback_changed);
        player_->setSource(url);
        player_->play();
    }
    void pause()
    {
        if (player_)
            player_->pause();
    }
    void resume()
    {
        if (player_)
            player_->play();
    }
    // Deleting the player is the quick way down (stop() and clearing the source each wait up to
    // a second for the pipeline). Then the heap's free pages go back to the system: the pipeline's
    // threads leave a good deal behind in their own arenas.
    void close()
    {
        disconnect(sink_, nullptr, this, nullptr);
        delete player_;
        player_ = nullptr;
        delete sink_;
        sink_ = nullptr;
#ifdef __GLIBC__
        malloc_trim(0);
#endif
        deleteLater();
    }

signals:
    void frame(const QVideoFrame& frame);
    void position_changed(qint64 position);
    void duration_changed(qint64 duration);
    void audio_changed(bool has_audio);
    void playback_changed(QMediaPlayer::PlaybackState state);
    void lost(const QString& why);
    void failed(int error, const QString& text);

private:
    std::shared_ptr<std::atomic<int>> live_;
    QMediaPlayer* player_ = nullptr;
    QVideoSink* sink_ = nullptr;
};

QThread* StageVideoControl::media_thread()
{
    if (!running_media_thread) {
        running_media_thread = new QThread;
        running_media_thread->setObjectName(QStringLiteral("pib media"));
        running_media_thread->start();
        qAddPostRoutine(stop_media_thread);
    }
    return running_media_thread;
}

// The media framework starts on the media thread, once, when the first player is made: its
// libraries and plugins load there, the sound devices are looked up there, and the view's video
// output, made later on the UI thread, finds them ready.
void StageVideoControl::warm_up()
{
    static bool asked = false;
    if (asked)
        return;
    asked = true;
    auto* context = new QObject;
    context->moveToThread(media_thread());
    QMetaObject::invokeMethod(
        context,
        [context] {
            { QVideoSink probe; }
            QMediaDevices::defaultAudioOutput();
            context->deleteLater();
        },
        Qt::QueuedConnection);
}

StageVideoControl::StageVideoControl(FileArea bundle, Stage* stage, QObject* parent)
    : VideoPlayer(parent), bundle_(std::move(bundle)), stage_(stage), fixed_resolution_(DEFAULT_RESOLUTION)
{
    if (stage)
        connect(stage, &Stage::resolution_changed, this, &StageVideoControl::follow_resolution);
    warm_up();
}

StageVideoControl::StageVideoControl(FileArea bundle, QSize resolution, QObject* parent)
    : VideoPlayer(parent), bundle_(std::move(bundle)), fixed_resolution_(resolution)
{
    warm_up();
}

StageVideoControl::~StageVideoControl()
{
    cleanup();
}

QSize StageVideoControl::resolution() const
{
    return stage_ ? stage_->resolution() : fixed_resolution_;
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
    open_url(address, resolve(address));
}

void StageVideoControl::setup_file(const QString& path)
{
    open_url(path, path.startsWith(u'/') ? QUrl::fromLocalFile(path) : QUrl());
}

void StageVideoControl::open_url(const QString& address, const QUrl& url)
{
    release_stream();
    address_ = address;
    url_ = url;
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
    const quint64 generation = generation_;
    // Reports of a stream let go (queued before its release) are dropped.
    auto current = [this, generation] { return generation == generation_; };
    stream_ = new VideoStream(live_);
    stream_->moveToThread(media_thread());
    connect(stream_, &VideoStream::frame, this, [this, current](const QVideoFrame& frame) {
        if (current())
            show_frame(frame);
    });
    connect(stream_, &VideoStream::position_changed, this, [this, current](qint64 position) {
        if (!current())
            return;
        position_ = position;
        emit position_changed(position);
        // Playing has started once the position moves: the first picture is up by then, and the
        // pipeline has finished starting (pausing it any earlier can leave it stuck).
        if (position > 0)
            playing_started();
    });
    connect(stream_, &VideoStream::duration_changed, this, [this, current](qint64 duration) {
        if (current())
            duration_ = duration;
    });
    connect(stream_, &VideoStream::audio_changed, this, [this, current](bool on) {
        if (current())
            has_audio_ = on;
    });
    connect(stream_, &VideoStream::playback_changed, this, [this, current](QMediaPlayer::PlaybackState state) {
        if (current())
            playback_state_ = state;
    });
    connect(stream_, &VideoStream::lost, this, [this, current](const QString& why) {
        if (current())
            lost(why + QStringLiteral(": ") + address_);
    });
    connect(stream_, &VideoStream::failed, this, [this, current](int error, const QString& text) {
        if (current())
            on_error(error, text);
    });
    set_viewport(QRect(QPoint(0, 0), resolution().transposed()));
    QMetaObject::invokeMethod(stream_, [stream = stream_, url = url_] { stream->open(url); }, Qt::QueuedConnection);
}

void StageVideoControl::pause_video()
{
    set_video_status(VIDEO_PAUSED);
    if (stream_)
        QMetaObject::invokeMethod(stream_, &VideoStream::pause, Qt::QueuedConnection);
}

void StageVideoControl::resume_video()
{
    set_video_status(VIDEO_PLAYING);
    if (stream_)
        QMetaObject::invokeMethod(stream_, &VideoStream::resume, Qt::QueuedConnection);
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
}

void StageVideoControl::show_frame(const QVideoFrame& frame)
{
    output_sink()->setVideoFrame(frame);
}

void StageVideoControl::follow_resolution()
{
    if (!viewport().isEmpty())
        set_viewport(QRect(QPoint(0, 0), resolution().transposed()));
}

void StageVideoControl::release_stream()
{
    if (stream_) {
        VideoStream* stream = stream_;
        stream_ = nullptr;
        disconnect(stream, nullptr, this, nullptr);
        // The stream goes down on the media thread; this thread does not wait for it.
        QMetaObject::invokeMethod(stream, &VideoStream::close, Qt::QueuedConnection);
        // No picture is kept: the last one holds a buffer of the pipeline.
        if (own_sink_)
            own_sink_->setVideoFrame(QVideoFrame());
        if (video_surface())
            video_surface()->setVideoFrame(QVideoFrame());
    }
    position_ = 0;
    duration_ = 0;
    has_audio_ = false;
    playback_state_ = QMediaPlayer::StoppedState;
    set_viewport(QRect());
}

void StageVideoControl::on_error(int error, const QString& text)
{
    trace(TAG + QStringLiteral("error: ") + text);
    if (error == QMediaPlayer::ResourceError || error == QMediaPlayer::NetworkError ||
        error == QMediaPlayer::AccessDeniedError)
        lost(text);
}

void StageVideoControl::playing_started()
{
    if (video_status() != VIDEO_LOADING || !stream_)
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

#include "stage_video_control.moc"
