import QtQuick
import QtQuick.Window

// The one window with the app's root in it.
Window {
    // The portrait design stage at first, not bound to it: the stage turns the window itself and
    // a resized window keeps its size.
    width: 640
    height: 960
    visible: true
    color: stage.background_color
    title: "Pib"

    ShellStage {}
}
