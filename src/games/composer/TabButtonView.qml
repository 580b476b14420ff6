import QtQuick
import "qrc:/pib/qml"

// One tempo tab: a round-cornered button with its picture (no text). Frame 1 its own colour,
// 2 lighter under the pointer, 3 selected: yellow and pressed in. A release on it goes to it.
Item {
    id: root
    property var tab
    property url icon
    property color face
    property color edge
    property real detail: 1
    objectName: tab ? tab.name : ""
    width: 100
    height: 100
    readonly property int frame: tab ? tab.frame : 1
    // The chosen tempo (frame 3) shows as checked.
    Accessible.role: Accessible.Button
    Accessible.checkable: true
    Accessible.checked: frame === 3
    Accessible.onPressAction: if (root.tab) root.tab.release()

    Style { id: theme }

    Rectangle {
        y: 8
        width: parent.width
        height: parent.height - 8
        radius: 26
        color: root.frame === 3 ? "#d9a21a" : root.edge
        border.color: theme.ink
        border.width: 5
    }
    Rectangle {
        y: root.frame === 3 ? 6 : 0
        width: parent.width
        height: parent.height - 8
        radius: 26
        color: root.frame === 3 ? "#ffd84a" : root.frame === 2 ? Qt.lighter(root.face, 1.15) : root.face
        border.color: theme.ink
        border.width: 5
        Image {
            anchors.centerIn: parent
            width: 62
            height: 62
            source: root.icon
            sourceSize: Qt.size(100 * root.detail, 100 * root.detail)
        }
    }
    MouseArea {
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: root.tab && root.tab.hand_cursor ? Qt.PointingHandCursor : Qt.ArrowCursor
        onEntered: root.tab.pointer_over()
        onExited: root.tab.pointer_out()
        onReleased: (mouse) => {
            if (contains(Qt.point(mouse.x, mouse.y)))
                root.tab.release()
        }
    }
}
