import QtQuick
import QtQuick.Window

// The launcher's window: the splash, then the main module's root in its place, and the
// launcher's notice above everything.
Window {
    width: 640
    height: 960
    visible: true
    color: "#8fd3ff"
    title: "Pib"

    Image {
        objectName: "splash"
        anchors.fill: parent
        // Decoded by the launcher while the window was being made.
        source: preloader.splash.toString() !== "" ? "image://splash/" + preloader.splash : ""
        visible: source != ""
        fillMode: Image.PreserveAspectCrop
        smooth: true
    }

    Item {
        objectName: "module_content"
        anchors.fill: parent
    }

    // Centred, bold, red and large, wrapping; it takes no touches and cannot be selected. Made
    // only when there is something to say (an idle text still costs a font at start). A long
    // notice shrinks to fit the stage (a word longer than a line, a file name, is broken).
    Loader {
        anchors.fill: parent
        z: 1000
        active: preloader.notice !== ""
        sourceComponent: Text {
            objectName: "notice"
            text: preloader.notice
            color: "red"
            font.bold: true
            font.pointSize: 60
            fontSizeMode: Text.Fit
            minimumPointSize: 8
            padding: 16
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
        }
    }
}
