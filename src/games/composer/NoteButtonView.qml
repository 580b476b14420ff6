import QtQuick

// One note of the grid: the character on a tile. Off (frame 1): the character faint on the
// board's colour; on (2): the tile in the character's colour; sounding (3): a bright tile, the
// character singing, a little bigger. A press goes to the grid.
Item {
    id: root
    property var btn
    property var grid
    property url art
    property real detail: 1
    property color tint
    objectName: btn ? btn.name : ""
    width: 90
    height: 90
    readonly property int frame: btn ? btn.frame : 1
    // On (frame 2 or 3) shows as checked.
    Accessible.role: Accessible.Button
    Accessible.checkable: true
    Accessible.checked: frame !== 1
    Accessible.onPressAction: if (root.grid) root.grid.press(root.btn)

    Rectangle {
        anchors.fill: parent
        radius: 22
        color: root.frame === 1 ? "#6a5bbd" : root.frame === 2 ? root.tint : "#ffd84a"
        border.color: root.frame === 3 ? "#fffdf5" : "#2b1d5c"
        border.width: root.frame === 3 ? 6 : 4
        Rectangle {
            visible: root.frame !== 1
            x: 12
            y: 8
            width: parent.width - 24
            height: 10
            radius: 5
            color: "white"
            opacity: 0.35
        }
    }
    Image {
        objectName: "face"
        anchors.centerIn: parent
        width: 80
        height: 80
        opacity: root.frame === 1 ? 0.5 : 1
        scale: root.frame === 3 ? 1.14 : 1
        source: root.btn ? root.art + root.btn.character + (root.frame === 3 ? "_sing" : "") + ".svg" : ""
        sourceSize: Qt.size(100 * root.detail, 100 * root.detail)
    }
    MouseArea {
        anchors.fill: parent
        cursorShape: Qt.PointingHandCursor
        onPressed: root.grid.press(root.btn)
    }
}
