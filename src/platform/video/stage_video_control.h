#pragma once

#include "platform/file_area.h"
#include "platform/stage.h"
#include "platform/video/video_player.h"

#include <QMediaPlayer>
#include <QPointer>
#include <QSize>
#include <QUrl>
#include <atomic>
#include <memory>

class QThread;
class VideoStream;

// The video player on Qt Multimedia. Each stream runs on the media thread, a thread of its own
// for the whole process: starting a pipeline and tearing it down (which waits for the pipeline's
// threads, and for a picture in flight) never holds up the UI thread, and the memory a torn-down
// pipeline leaves is given back there. Pictures come over to the UI thread and go to the view's
// surface while a view shows the player, else to a sink of the player's own, so that it also
// plays with no view (headless). The viewport is the landscape stage: width resolution Y, height
// resolution X, where the resolution is the screen's portrait size (X its width, Y its height).
class StageVideoControl : public VideoPlayer {
    Q_OBJECT

public:
    static constexpr QSize DEFAULT_RESOLUTION{Stage::SHORT_SIDE, Stage::LONG_SIDE};

    // The resolution is the stage's, followed while a stream runs.
    StageVideoControl(FileArea bundle, Stage* stage, QObject* parent = nullptr);
    // A fixed resolution.
    explicit StageVideoControl(FileArea bundle, QSize resolution = DEFAULT_RESOLUTION, QObject* parent = nullptr);
    ~StageVideoControl() override;

    void setup_video(const QString& address) override;
    void setup_file(const QString& path) override;
    void connect_stream() override;
    void pause_video() override;
    void resume_video() override;
    void cleanup() override;

    // What an address plays: http:// and https:// as given, any other address is a file of the
    // bundle ("/video/a.mp4" is video/a.mp4 there). Empty when it names no safe bundle path.
    QUrl resolve(const QString& address) const;
    // The address kept by the last setup_video.
    QString address() const { return address_; }
    QSize resolution() const;
    // Where pictures go now: the view's surface, or the player's own sink.
    QVideoSink* output_sink();

    // True from connect_stream until cleanup (or the next setup_video).
    bool streaming() const { return stream_ != nullptr; }
    // The stream's last reports: position and duration in milliseconds, sound, play state.
    qint64 position() const { return position_; }
    qint64 duration() const { return duration_; }
    bool has_audio() const { return has_audio_; }
    QMediaPlayer::PlaybackState playback_state() const { return playback_state_; }
    // This player's streams that are not torn down yet (the teardown runs on the media thread).
    int live_streams() const { return *live_; }
    // The thread every stream runs on.
    static QThread* media_thread();
    // Starts the media framework on the media thread (once; a player's making asks for it).
    static void warm_up();

signals:
    void position_changed(qint64 position);

protected:
    void on_video_surface_changed() override;

private:
    void open_url(const QString& address, const QUrl& url);
    void release_stream();
    void show_frame(const QVideoFrame& frame);
    void on_error(int error, const QString& text);
    void playing_started();
    void lost(const QString& why);
    void follow_resolution();

    FileArea bundle_;
    QPointer<Stage> stage_;
    QSize fixed_resolution_;
    QString address_;
    QUrl url_;
    bool opened_ = false;    // setup_video ran and the stream is not connected yet
    bool lost_sent_ = false; // stream_lost is sent once per setup_video
    quint64 generation_ = 0; // bumped by setup_video and cleanup: stale queued calls do nothing
    VideoStream* stream_ = nullptr; // lives on the media thread, which deletes it
    std::shared_ptr<std::atomic<int>> live_ = std::make_shared<std::atomic<int>>(0);
    QVideoSink* own_sink_ = nullptr;
    qint64 position_ = 0;
    qint64 duration_ = 0;
    bool has_audio_ = false;
    QMediaPlayer::PlaybackState playback_state_ = QMediaPlayer::StoppedState;
};
