#pragma once

#include <QObject>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QVideoSink>

// One full-screen landscape video: a file of the bundle or a stream of the content server.
// The video screen drives it; StageVideoView.qml draws it. video_start comes once per
// setup_video, once the picture shows and plays on; stream_lost when the address cannot be played.
class VideoPlayer : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString video_status READ video_status NOTIFY video_status_changed)
    Q_PROPERTY(QRect viewport READ viewport NOTIFY viewport_changed)
    Q_PROPERTY(QVideoSink* video_surface READ video_surface WRITE set_video_surface NOTIFY video_surface_changed)

public:
    static inline const QString VIDEO_LOADING = QStringLiteral("video_loading");
    static inline const QString VIDEO_PLAYING = QStringLiteral("video_playing");
    static inline const QString VIDEO_PAUSED = QStringLiteral("video_paused");
    static inline const QString VIDEO_START = QStringLiteral("video_start");
    static inline const QString STREAM_LOST = QStringLiteral("stream_lost");

    using QObject::QObject;

    // VIDEO_LOADING from construction (and from each setup_video) until the picture first shows.
    QString video_status() const { return video_status_; }
    // Where the picture goes on the landscape stage; empty while nothing is set up.
    QRect viewport() const { return viewport_; }
    // The surface of the view on the display, or null when no view shows the player.
    QVideoSink* video_surface() const { return surface_; }
    void set_video_surface(QVideoSink* surface);

    // Keeps the address ("/video/a.mp4" in the bundle, or an http:// MP4 or .m3u8) and opens it;
    // connect_stream follows from the event loop. Replaces a stream already set up.
    Q_INVOKABLE virtual void setup_video(const QString& address) = 0;
    // The same for a file of the device's own that the app wrote and checked (a kept song): by
    // its absolute path, never looked up in the bundle.
    virtual void setup_file(const QString& path) = 0;
    // Starts the stream of the address kept by setup_video; nothing without one, or a second time.
    Q_INVOKABLE virtual void connect_stream() = 0;
    Q_INVOKABLE virtual void pause_video() = 0;
    Q_INVOKABLE virtual void resume_video() = 0;
    // Stops and releases the stream; leaves video_status as it is. Safe at any time, and again.
    Q_INVOKABLE virtual void cleanup() = 0;

signals:
    void video_start();
    void stream_lost();
    void video_status_changed();
    void viewport_changed();
    void video_surface_changed();

protected:
    void set_video_status(const QString& status);
    void set_viewport(const QRect& viewport);
    // After video_surface changed (also when the surface was destroyed).
    virtual void on_video_surface_changed() {}

private:
    QString video_status_ = VIDEO_LOADING;
    QRect viewport_;
    QPointer<QVideoSink> surface_;
    QMetaObject::Connection surface_destroyed_;
};
