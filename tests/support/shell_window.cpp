#include "support/shell_window.h"

#include "controls/text/text_fit.h"
#include "platform/incubation.h"
#include "platform/script_garbage.h"
#include "platform/stage.h"
#include "shell/main_shell.h"

#include <QDir>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQmlContext>
#include <QQuickWindow>
#include <QtTest>

void use_app_engine_setup(QQmlEngine& engine)
{
    static TextFit text_fit;
    engine.rootContext()->setContextProperty(QStringLiteral("textFit"), &text_fit);
    engine.setIncubationController(new SlicedIncubation(&engine));
}

QQuickWindow* open_shell_window(QQmlApplicationEngine& engine, Main& shell, Stage& stage)
{
    engine.rootContext()->setContextProperty(QStringLiteral("shell"), &shell);
    engine.rootContext()->setContextProperty(QStringLiteral("stage"), &stage);
    use_app_engine_setup(engine);
    engine.load(QUrl(QStringLiteral("qrc:/pib/qml/ShellView.qml")));
    auto* window = qobject_cast<QQuickWindow*>(engine.rootObjects().value(0));
    if (!window || !QTest::qWaitForWindowExposed(window))
        return nullptr;
    // As the app does: the script objects of a screen that went are collected after a frame.
    auto* garbage = new ScriptGarbage(engine, *window, window);
    QObject::connect(&shell, &Main::screen_changed, garbage, &ScriptGarbage::screen_changed);
    return window;
}

namespace {
void collect(QQuickItem* item, const QString& name, QList<QQuickItem*>& out)
{
    if (!item->isVisible())
        return;
    if (item->objectName() == name)
        out << item;
    for (QQuickItem* child : item->childItems())
        collect(child, name, out);
}
} // namespace

namespace {
// Lays out item and everything under it, as a frame's polish would.
void polish(QQuickItem* item)
{
    item->ensurePolished();
    for (QQuickItem* child : item->childItems())
        polish(child);
}

// The views the loaders under item show.
void loaded_views(QQuickItem* item, QSet<QObject*>& out)
{
    if (item->inherits("QQuickLoader"))
        out.insert(item->property("item").value<QObject*>());
    for (QQuickItem* child : item->childItems())
        loaded_views(child, out);
}
} // namespace

bool views_built(QQuickItem* item)
{
    if (!item)
        return true;
    QQuickWindow* window = item->window();
    QQuickItem* top = window ? window->contentItem() : item;
    const auto built = [item] { return !views_being_built(item); };
    if (!built() && !QTest::qWaitFor(built, 10000))
        return false;
    // A view new since the last look is laid out as the next frame would lay it out (without
    // running the event loop): positioners settle in their polish, and a size settled there
    // can move an outer one again.
    static QHash<QObject*, QSet<QObject*>> seen;
    QSet<QObject*> views;
    loaded_views(top, views);
    QSet<QObject*>& before = seen[top];
    for (QObject* view : std::as_const(views))
        if (auto* shown = qobject_cast<QQuickItem*>(view); shown && !before.contains(view))
            for (int pass = 0; pass < 2; ++pass)
                polish(shown);
    before = views;
    return true;
}

QList<QQuickItem*> visible_items(QQuickItem* root, const QString& name)
{
    views_built(root);
    QList<QQuickItem*> out;
    if (root)
        collect(root, name, out);
    return out;
}

QQuickItem* visible_item(QQuickItem* root, const QString& name, int nth)
{
    // An nth outside the list, negative included, gives nullptr.
    return visible_items(root, name).value(nth, nullptr);
}

bool save_shot(QQuickWindow* window, const QString& name)
{
    const QString dir = qEnvironmentVariable("PIB_SHOT_DIR");
    if (dir.isEmpty())
        return true;
    QDir().mkpath(dir);
    return window->grabWindow().save(QDir(dir).filePath(name + QStringLiteral(".png")));
}
