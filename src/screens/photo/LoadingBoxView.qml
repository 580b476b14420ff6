import QtQuick
import "qrc:/pib/controls"

// The busy box: the screen dimmed, taking every touch, and the spinner in a round panel.
Item {
    id: root
    property var part
    property var spin
    anchors.fill: parent
    visible: part ? part.visible : false

    Rectangle {
        anchors.fill: parent
        color: "#3a2a7a"
        opacity: 0.45
    }
    MouseArea {
        anchors.fill: parent
        Accessible.ignored: true
        hoverEnabled: true
        acceptedButtons: Qt.AllButtons
        preventStealing: true
        onWheel: (wheel) => wheel.accepted = true
    }
    Rectangle {
        anchors.centerIn: parent
        width: 220
        height: 220
        radius: 110
        color: "#fffdf5"
        border.color: "#ff9a3c"
        border.width: 8
        LoadingSpinView {
            objectName: "loading_arrow"
            anchors.centerIn: parent
            width: 150
            height: 150
            spin: root.spin
        }
    }
}
