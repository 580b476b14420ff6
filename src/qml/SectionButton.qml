import QtQuick

// A big section tile that draws a BasicButton: a coloured face over a darker edge, a picture
// in the middle (its children), pressed down while the pointer or finger is on it. Forwards
// the pointer to the button like BasicButtonView; the whole tile is one touch target. Like
// BasicButtonView it is a stop of the keyboard's focus in a box; a tile with only a picture is
// given its accessible name by its view.
Item {
    id: root
    property var button
    property color face: "#ff9a3c"
    property color edge: "#d9731a"
    property int depth: 8
    property string accessibleName: button ? button.btn_txt : ""
    default property alias content: picture.data
    readonly property int frame: button ? button.frame : 1

    implicitWidth: 140
    implicitHeight: 150

    readonly property bool tabStop: true
    readonly property bool pressedByReturn: true
    readonly property real ringRadius: 30
    Accessible.role: Accessible.Button
    Accessible.name: accessibleName
    Accessible.focusable: true
    Accessible.onPressAction: press()
    function press() {
        if (root.button)
            root.button.click()
    }

    Rectangle {
        width: root.width
        height: root.height - root.depth
        y: root.depth
        radius: 30
        color: root.edge
    }

    Rectangle {
        id: faceRect
        width: root.width
        height: root.height - root.depth
        y: root.frame === 2 ? root.depth / 2 : 0
        radius: 30
        color: root.frame === 2 ? Qt.lighter(root.face, 1.12) : root.face
        border.color: Qt.lighter(root.face, 1.25)
        border.width: 4

        Rectangle {
            x: 22
            y: 10
            width: parent.width - 44
            height: 16
            radius: 8
            color: "white"
            opacity: 0.3
        }

        Item {
            id: picture
            anchors.fill: parent
            anchors.margins: 12
        }
    }

    MouseArea {
        id: area
        objectName: "touch"
        anchors.centerIn: parent
        width: Math.max(root.width, 88)
        height: Math.max(root.height, 88)
        hoverEnabled: true
        cursorShape: root.button ? root.button.cursor_shape : Qt.ArrowCursor
        onEntered: if (root.button) root.button.pointer_over()
        onPressed: if (root.button) root.button.pointer_over()
        onExited: if (root.button) root.button.pointer_out()
        onCanceled: if (root.button) root.button.pointer_out()
        onReleased: (mouse) => {
            if (root.button && area.contains(Qt.point(mouse.x, mouse.y)))
                root.button.pointer_up()
        }
        onClicked: if (root.button) root.button.click()
    }
}
