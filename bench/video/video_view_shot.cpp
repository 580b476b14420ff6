// Shows StageVideoView.qml playing a song on the landscape stage and saves the window to a PNG.
// Needs a real display (VideoOutput draws nothing offscreen), e.g. under xvfb-run -a -s
// "-screen 0 1280x800x24" with QT_QPA_PLATFORM=xcb:
//   video_view_shot shot.png [/video/song_rainbow.mp4] [seconds into the song]

#include "platform/clock.h"
#include "platform/video/stage_video_control.h"

#include <QGuiApplication>
#include <QImage>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <cstdio>
#include <memory>

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_MEDIA_BACKEND"))
        qputenv("QT_MEDIA_BACKEND", "gstreamer");
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 2) {
        std::fprintf(stderr, "usage: video_view_shot OUT.png [ADDRESS] [SECONDS]\n");
        return 2;
    }
    const QString out = args[1];
    const QString address = args.size() > 2 ? args[2] : QStringLiteral("/video/song_rainbow.mp4");
    const int after_ms = args.size() > 3 ? int(args[3].toDouble() * 1000) : 3000;

    QtClock clock;
    StageVideoControl control(FileArea(QStringLiteral(PIB_DATA_DIR), false));
    QQuickWindow window;
    window.resize(960, 640);
    QQmlEngine engine;
    QQmlComponent component(&engine, QUrl(QStringLiteral("qrc:/pib/platform/video/StageVideoView.qml")));
    std::unique_ptr<QObject> view(component.createWithInitialProperties({{"player", QVariant::fromValue(&control)}}));
    if (!view) {
        std::fprintf(stderr, "%s\n", qPrintable(component.errorString()));
        return 1;
    }
    qobject_cast<QQuickItem*>(view.get())->setParentItem(window.contentItem());
    window.show();

    int code = 1;
    Handle grab;
    QObject::connect(&control, &VideoPlayer::video_start, &app, [&] {
        grab = clock.call_later(after_ms, [&] {
            const QImage shot = window.grabWindow();
            code = shot.save(out) ? 0 : 1;
            std::printf("%s: %dx%d, %s at %.1f s\n", qPrintable(out), shot.width(), shot.height(), qPrintable(address),
                        after_ms / 1000.0);
            // Tear down as a screen does, while the event loop still runs.
            control.cleanup();
            view.reset();
            QMetaObject::invokeMethod(&app, &QCoreApplication::quit, Qt::QueuedConnection);
        });
    });
    QObject::connect(&control, &VideoPlayer::stream_lost, &app, [&] {
        std::fprintf(stderr, "cannot play %s\n", qPrintable(address));
        app.quit();
    });
    Handle give_up = clock.call_later(30000, [&] { app.quit(); });
    control.setup_video(address);
    app.exec();
    return code;
}
