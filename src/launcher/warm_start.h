#pragma once

#include <QImage>
#include <QQuickImageProvider>
#include <QString>
#include <future>
#include <thread>

// Start-up work the launcher hands to workers while its window is being made: reading the
// font configuration and decoding the splash picture. Each result is waited for where it is
// needed.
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
