#pragma once

class Main;
class QQmlApplicationEngine;
class QQuickWindow;
class Stage;

// Loads the app's window for the shell and the stage into the engine and waits until it is
// shown; nullptr when it did not load.
QQuickWindow* open_shell_window(QQmlApplicationEngine& engine, Main& shell, Stage& stage);
