import QtQuick

// The frame of every message box: a dimming layer over the whole parent that takes every
// touch while shown, and a rounded panel in the middle holding the content in a column.
// Hidden, nothing is drawn and no touch is taken.
Item {
    id: root
    property bool shown: false
    property real panelWidth: Math.min(width - 64, 560)
    readonly property real contentWidth: panel.width - 2 * padding
    readonly property real padding: 44
    default property alias content: column.data

    anchors.fill: parent
    visible: shown

    Rectangle {
        anchors.fill: parent
        color: "#3a2a7a"
        opacity: 0.45
    }

    MouseArea {
        objectName: "touch_guard"
        anchors.fill: parent
        hoverEnabled: true
        acceptedButtons: Qt.AllButtons
        preventStealing: true
        onWheel: (wheel) => wheel.accepted = true
    }

    Rectangle {
        id: panel
        objectName: "panel"
        anchors.centerIn: parent
        width: root.panelWidth
        height: column.implicitHeight + 2 * root.padding
        radius: 40
        color: "#fffdf5"
        border.color: "#ff9a3c"
        border.width: 8

        Column {
            id: column
            x: root.padding
            y: root.padding
            width: root.contentWidth
            spacing: 24
        }
    }
}
