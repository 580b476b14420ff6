#pragma once

#include <QList>
#include <QString>

class Main;
class QQuickItem;
class QQmlApplicationEngine;
class QQmlEngine;
class QQuickWindow;
class Stage;

// What the app's engine gives its views beside the shell and the stage: the label fitting
// (textFit) and the building of views across frames in short slices.
void use_app_engine_setup(QQmlEngine& engine);

// Loads the app's window for the shell and the stage into the engine (set up as the app's) and
// waits until it is shown; nullptr when it did not load.
QQuickWindow* open_shell_window(QQmlApplicationEngine& engine, Main& shell, Stage& stage);

// Waits (up to 10 s) until the views of item's engine made across frames are built; false when
// they are not by then.
bool views_built(QQuickItem* item);

// Visible items of that name under root (itself included), in tree order; a hidden item hides
// its children. Views still being built are waited for first.
QList<QQuickItem*> visible_items(QQuickItem* root, const QString& name);
// The nth of them, or nullptr.
QQuickItem* visible_item(QQuickItem* root, const QString& name, int nth = 0);

// With PIB_SHOT_DIR set, writes the window to <dir>/<name>.png; false when that failed.
bool save_shot(QQuickWindow* window, const QString& name);
