#pragma once

#include <QImage>
#include <QQuickImageProvider>
#include <QString>
#include <functional>
#include <future>
#include <initializer_list>
#include <thread>

// Start-up work done while the launcher's window is being made: on workers, reading the font
// configuration and decoding the splash picture (each result is waited for where it is needed);
// on the UI thread, work of later that fits in the wait for the window's view (and so comes
// before its first frame).
class WarmStart {
public:
    WarmStart() = default;
    WarmStart(const WarmStart&) = delete;
    WarmStart& operator=(const WarmStart&) = delete;
    ~WarmStart();

    // The system's font configuration, read once for the process; nothing where there is none.
    void read_font_configuration();
    // Decodes the picture at `path` for the splash.
    void decode_splash(const QString& path);

    // The splash picture at `path`: the one decoded ahead, or decoded now for another path.
    QImage splash(const QString& path);
    // A picture in the format the screen draws fastest: opaque ones without alpha.
    static QImage read_picture(const QString& path);

    // Runs `steps` in order on this thread while `waiting` holds; the number that ran.
    static int while_waiting(const std::function<bool()>& waiting, std::initializer_list<std::function<void()>> steps);
    // Lists the system's fonts once for the process, as the first text would, once the font
    // configuration has been read (the library would otherwise read it a second time here).
    void list_fonts();

private:
    std::thread fonts_;
    QString splash_path_;
    std::future<QImage> splash_;
};

// image://splash/<file URL>: the launcher's splash, from the WarmStart.
class SplashImages : public QQuickImageProvider {
public:
    explicit SplashImages(WarmStart& warm) : QQuickImageProvider(QQuickImageProvider::Image), warm_(warm) {}
    QImage requestImage(const QString& id, QSize* size, const QSize& requested) override;

private:
    WarmStart& warm_;
};
