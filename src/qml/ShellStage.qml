import QtQuick
import "qrc:/pib/controls"

// The app's root: the design stage scaled to fit keeping its aspect, the seasonal background
// behind every screen but the full-display ones, and the current screen's view on top. It fills
// its parent: the app's window, or the launcher's in place of the splash. It shows itself with
// its first box or screen, and stays: never a frame of a bare stage.
Rectangle {
    id: root
    objectName: "shell_stage"
    // A box or a screen has been shown.
    property bool opened: false
    // Screens shown so far.
    property int screens: 0
    anchors.fill: parent
    color: stage.background_color
    visible: opened

    Item {
        id: designStage
        objectName: "design_stage"
        // noScale: one stage unit per window pixel, the stage is the whole window.
        width: fit ? stage.design_width : root.width
        height: fit ? stage.design_height : root.height
        // showAll: fit keeping the aspect, centred; noScale: stage units are window pixels, top-left.
        readonly property bool fit: stage.scale_mode !== "noScale"
        transformOrigin: Item.TopLeft
        scale: fit ? Math.min(root.width / width, root.height / height) : 1
        x: fit || stage.align !== "TL" ? (root.width - width * scale) / 2 : 0
        y: fit || stage.align !== "TL" ? (root.height - height * scale) / 2 : 0
        clip: true

        SeasonBackground {
            objectName: "background"
            anchors.fill: parent
            visible: shell.background_visible
            frame: shell.background_frame
        }

        // The app's one video layer, under the screen's view: made when a screen first shows a
        // player (the video screen's video_control, once player_visible) and kept, since every
        // new video output sets the media framework up with the window's graphics again (tens
        // of milliseconds on OpenGL).
        Loader {
            id: videoLayer
            objectName: "video_layer"
            anchors.fill: parent
            readonly property var player: shell.current_screen && shell.current_screen.player_visible
                                           ? shell.current_screen.video_control : null
            property bool wanted: false
            onPlayerChanged: if (player) wanted = true
            active: wanted
            visible: player !== null
            // By address: the media framework's QML types load with the first song, not at start.
            source: "qrc:/pib/platform/video/StageVideoView.qml"
            onLoaded: {
                item.objectName = "player_view"
                item.player = Qt.binding(() => videoLayer.player)
            }
        }

        Loader {
            id: screenLoader
            objectName: "screen_loader"
            anchors.fill: parent
        }

        // The start-up's boxes, above everything while attached.
        Loader {
            objectName: "update_box"
            anchors.fill: parent
            z: 10
            active: shell.update_msg !== null
            source: "qrc:/pib/controls/UpdateMessageBoxView.qml"
            onLoaded: item.box = Qt.binding(() => shell.update_msg)
        }
        Loader {
            objectName: "language_box"
            anchors.fill: parent
            z: 11
            active: shell.lang_msg !== null
            source: "qrc:/pib/controls/LanguageBoxView.qml"
            onLoaded: item.box = Qt.binding(() => shell.lang_msg)
        }

        // The grown-ups' gate, over the screen and its boxes.
        BoxLoader {
            z: 12
            box: shell.gate
            view: "qrc:/pib/controls/gate/GrownUpsGateView.qml"
            viewName: "grown_ups_gate"
        }
    }

    Connections {
        target: shell
        function onBoxes_changed() {
            if (shell.update_msg !== null || shell.lang_msg !== null)
                root.opened = true
        }
        function onScreen_changed() {
            // Shown first, so the stage's pictures decode while the screen's view is built.
            root.opened = true
            screenLoader.source = ""
            if (!shell.current_screen)
                return
            // The first screen is made at once, in the splash's place; every later one across
            // frames, a few milliseconds of it at a time, so that no frame waits for a whole
            // screen (the background shows meanwhile).
            screenLoader.asynchronous = root.screens > 0
            screenLoader.setSource(shell.current_view, { screen: shell.current_screen })
            root.screens += 1
        }
    }
}
