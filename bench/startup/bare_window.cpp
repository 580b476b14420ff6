// The yardstick of start-up: a bare Qt Quick window of the app's size, with the app's font,
// that prints the same line as the app when its first frame is out.
#include "platform/process_memory.h"

#include <QElapsedTimer>
#include <QFont>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <cstdio>
#include <unistd.h>

int main(int argc, char* argv[])
{
    QElapsedTimer started;
    started.start();
    QGuiApplication app(argc, argv);
    QGuiApplication::setFont(QFont(QStringLiteral("Andika")));
    QQmlApplicationEngine engine;
    engine.loadData("import QtQuick\n"
                    "Window { width: 640; height: 960; visible: true; color: \"#8fd3ff\"\n"
                    "  Text { anchors.centerIn: parent; text: \"Pib\"; font.pixelSize: 64 } }");
    auto* window = qobject_cast<QQuickWindow*>(engine.rootObjects().value(0));
    if (!window)
        return 1;
    QObject::connect(
        window, &QQuickWindow::frameSwapped, window,
        [&] {
            std::fprintf(stderr, "home screen drawn: %lld ms, peak %lld KiB\n", static_cast<long long>(started.elapsed()),
                         static_cast<long long>(peak_resident_kib()));
            std::fflush(stderr);
            if (qEnvironmentVariableIsSet("PIB_EXIT_AT_HOME"))
                _exit(0);
        },
        Qt::SingleShotConnection);
    return app.exec();
}
