import QtQuick
import "qrc:/pib/controls"
import "qrc:/pib/qml"

// Draws a ScreenSelectionVideo: the shows in video_holder_mc, video_loader while the list is
// being built, and its boxes (msg_box, confirm_box) on top.
CatalogueListView {
    id: root
    containerName: "video_holder_mc"
    face: theme.sections.video.face
    edge: theme.sections.video.edge
    badge: Component { TvIcon {} }
    holderDelegate: Component { VideoHolder {} }

    Style { id: theme }

    Rectangle {
        objectName: "video_loader"
        visible: root.screen ? root.screen.video_loader : false
        anchors.centerIn: parent
        width: 220
        height: 220
        radius: 40
        color: "#f0fffdf5"
        border.color: "white"
        border.width: 6
        LoadingSpinView {
            objectName: "loading_arrow"
            anchors.centerIn: parent
            width: 140
            height: 140
            spin: root.screen ? root.screen.loading_arrow : null
        }
    }

    Loader {
        objectName: "confirm_box"
        anchors.fill: parent
        active: root.screen ? root.screen.confirm_box !== undefined : false
        sourceComponent: ConfirmMessageBoxView {
            box: root.screen.confirm_box
        }
    }
}
