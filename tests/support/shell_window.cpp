#include "support/shell_window.h"

#include "platform/stage.h"
#include "shell/main_shell.h"

#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QQuickWindow>
#include <QtTest>

QQuickWindow* open_shell_window(QQmlApplicationEngine& engine, Main& shell, Stage& stage)
{
    engine.rootContext()->setContextProperty(QStringLiteral("shell"), &shell);
    engine.rootContext()->setContextProperty(QStringLiteral("stage"), &stage);
    engine.load(QUrl(QStringLiteral("qrc:/pib/qml/ShellView.qml")));
    auto* window = qobject_cast<QQuickWindow*>(engine.rootObjects().value(0));
    if (!window || !QTest::qWaitForWindowExposed(window))
        return nullptr;
    return window;
}
