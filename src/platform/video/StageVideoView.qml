import QtQuick
import QtMultimedia

// The display layer of a VideoPlayer: the landscape stage in black, the picture in the player's
// viewport. While on the display it lends the player its video surface; leaving gives it back.
Item {
    id: root
    property var player
    property var lent_to: null

    implicitWidth: 960
    implicitHeight: 640

    function lend() {
        if (lent_to === player && (!player || player.video_surface === output.videoSink))
            return
        give_back()
        if (player) {
            player.video_surface = output.videoSink
            lent_to = player
        }
    }
    function give_back() {
        if (lent_to && lent_to.video_surface === output.videoSink)
            lent_to.video_surface = null
        lent_to = null
    }

    onPlayerChanged: lend()
    Component.onCompleted: lend()
    Component.onDestruction: give_back()

    Rectangle {
        anchors.fill: parent
        color: "black"
    }

    VideoOutput {
        id: output
        objectName: "output"
        x: root.player ? root.player.viewport.x : 0
        y: root.player ? root.player.viewport.y : 0
        width: root.player ? root.player.viewport.width : 0
        height: root.player ? root.player.viewport.height : 0
        fillMode: VideoOutput.PreserveAspectFit
    }
}
