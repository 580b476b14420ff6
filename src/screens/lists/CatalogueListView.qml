import QtQuick
import PibControls
import "qrc:/pib/controls"
import "qrc:/pib/controls/scroll"
import "qrc:/pib/qml"

// The layout every catalogue list shares on the 640 × 960 stage: pib_logo and the section's
// badge along the top with back_btn at the right-hand edge, the scroll area scrollbar_mc with
// the list container (containerName) holding one holderDelegate per holder, and msg_box on top.
// Holder delegates are made only for the holders that reach into the window, and kept for
// the next ones as the list scrolls (ListHolderItem).
Item {
    id: root
    property var screen
    property string containerName: "holder_mc"
    property color face: "#4fb3ff"
    property color edge: "#2a84cc"
    property Component holderDelegate
    property Component badge
    default property alias overlays: overlay.data

    anchors.fill: parent

    Style { id: theme }

    PibLogo {
        objectName: "pib_logo"
        x: 20
        y: 14
        button: root.screen ? root.screen.pib_logo : null
        Accessible.name: root.screen ? root.screen.words.home_name || "" : ""
    }

    // The section's tile, as on the home screen.
    Item {
        objectName: "section_badge"
        x: (root.width - width) / 2
        y: 18
        width: 112
        height: 112
        Rectangle {
            y: 8
            width: parent.width
            height: parent.height - 8
            radius: 28
            color: root.edge
        }
        Rectangle {
            width: parent.width
            height: parent.height - 8
            radius: 28
            color: root.face
            border.color: Qt.lighter(root.face, 1.25)
            border.width: 4
            Loader {
                anchors.fill: parent
                anchors.margins: 12
                sourceComponent: root.badge
            }
        }
    }

    // back_btn stands at back_btn_x (the stage's right-hand edge) and is drawn to its left.
    BasicButtonView {
        objectName: "back_btn"
        width: 200
        height: 96
        x: (root.screen ? root.screen.back_btn_x : root.width) - width - 20
        y: 26
        button: root.screen ? root.screen.back_btn : null
    }

    ScrollAreaView {
        objectName: "scrollbar_mc"
        area: root.screen ? root.screen.scrollbar_mc : null
        visible: root.screen ? root.screen.scrollbar_visible : false

        // Holders and entries outside the window are neither made nor drawn: what a frame
        // and the list's memory cost follows what is on screen, not the length of the list.
        Item {
            objectName: root.containerName
            readonly property var area: root.screen ? root.screen.scrollbar_mc : null
            // The window, in the container's coordinates.
            readonly property real viewTop: area && area.item ? area.y - area.item.y : 0
            readonly property real viewHeight: area ? area.h : 0
            readonly property real viewBottom: viewTop + viewHeight
            // Read again at each stacking of the holders.
            readonly property int stacking: root.screen ? root.screen.stack_revision : 0
            width: parent.width
            height: parent.height

            WindowedRepeater {
                objectName: "holders"
                model: root.screen ? root.screen.holders : []
                delegate: root.holderDelegate
                windowTop: parent.viewTop
                windowHeight: parent.viewHeight
                heightProperty: "real_height"
                // A holder's entries draw into the padding below it.
                reach: 150
                layout: parent.stacking
            }
        }
    }

    Item {
        id: overlay
        anchors.fill: parent
    }

    Loader {
        objectName: "msg_box"
        anchors.fill: parent
        active: root.screen ? root.screen.msg_box !== undefined : false
        sourceComponent: SimpleMessageBoxView {
            box: root.screen.msg_box
        }
    }
}
