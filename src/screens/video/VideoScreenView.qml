import QtQuick
import "qrc:/pib/controls"

// The video screen: a tap area over the stage, and the screen's own display on top: the paused
// sign, the spinner, the back button and the lost-connection question. The player is drawn
// beneath it by the shell's video layer, on the black stage.
Item {
    id: root
    property var screen
    anchors.fill: parent

    MouseArea {
        objectName: "stage_taps"
        anchors.fill: parent
        onPressed: if (root.screen) root.screen.stage_tap()
        // Read as what it does: play while paused, else pause (a double tap pauses).
        readonly property var words: root.screen ? root.screen.words : ({})
        readonly property bool paused: root.screen && root.screen.play_video_visible
        Accessible.role: Accessible.Button
        Accessible.name: (paused ? words.play_txt : words.pause_name) || ""
        Accessible.onPressAction: {
            if (!root.screen)
                return
            const resume = paused
            root.screen.stage_tap()
            if (!resume)
                root.screen.stage_tap()
        }
    }

    // The screen's own display, its parts drawn for a 960-unit wide stage: in landscape it is
    // scaled so that this width spans the screen, and reaches down to the screen's bottom edge.
    Item {
        objectName: "display"
        transformOrigin: Item.TopLeft
        scale: root.screen ? root.screen.display_scale : 1
        width: root.width / scale
        height: root.height / scale

        // The paused sign: a big friendly play button.
        Item {
            objectName: "play_video_mc"
            anchors.centerIn: parent
            width: 220
            height: 220
            visible: root.screen && root.screen.play_video_visible
            Rectangle {
                anchors.fill: parent
                radius: width / 2
                color: "#ff9a3c"
                border.color: "#3a2a7a"
                border.width: 8
            }
            Canvas {
                anchors.fill: parent
                onPaint: {
                    var ctx = getContext("2d")
                    ctx.fillStyle = "#fffdf5"
                    ctx.beginPath()
                    ctx.moveTo(width * 0.40, height * 0.28)
                    ctx.lineTo(width * 0.74, height * 0.5)
                    ctx.lineTo(width * 0.40, height * 0.72)
                    ctx.closePath()
                    ctx.fill()
                }
            }
        }

        LoadingSpinView {
            objectName: "video_loader"
            anchors.centerIn: parent
            visible: root.screen && root.screen.loader_visible
            spin: root.screen ? root.screen.loading_arrow : null
        }

        BasicButtonView {
            objectName: "back_btn"
            x: 24
            y: 24
            visible: root.screen && root.screen.back_visible
            button: root.screen ? root.screen.back_btn : null
        }

        SimpleMessageBoxView {
            objectName: "msg_box"
            anchors.fill: parent
            box: root.screen ? root.screen.msg_box : null
        }
    }
}
