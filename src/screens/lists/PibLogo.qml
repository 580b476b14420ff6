import QtQuick
import "qrc:/pib/qml"

// pib_logo: Pib in a round badge, a second way home. Forwards the pointer to its button.
Item {
    id: root
    property var button
    readonly property int frame: button ? button.frame : 1

    width: 120
    height: 120
    Accessible.role: Accessible.Button
    Accessible.onPressAction: if (root.button) root.button.click()

    Style { id: theme }

    Rectangle {
        y: 6
        width: root.width
        height: root.height
        radius: width / 2
        color: theme.pibShade
    }
    Rectangle {
        y: root.frame === 2 ? 3 : 0
        width: root.width
        height: root.height
        radius: width / 2
        color: root.frame === 2 ? "white" : theme.paper
        border.color: theme.pibBody
        border.width: 6

        Pib {
            anchors.centerIn: parent
            anchors.verticalCenterOffset: -2
            width: parent.width - 22
            height: parent.height - 22
        }
    }

    MouseArea {
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: root.button ? root.button.cursor_shape : Qt.ArrowCursor
        onEntered: if (root.button) root.button.pointer_over()
        onPressed: if (root.button) root.button.pointer_over()
        onExited: if (root.button) root.button.pointer_out()
        onCanceled: if (root.button) root.button.pointer_out()
        onReleased: (mouse) => {
            if (root.button && containsMouse)
                root.button.pointer_up()
        }
        onClicked: if (root.button) root.button.click()
    }
}
