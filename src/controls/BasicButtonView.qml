import QtQuick

// Draws a BasicButton (or RadioButton) in its three frames: orange normal, lighter while the
// pointer or finger is on it, green when selected; forwards the pointer to the button.
// The whole button is one touch target of at least 88 × 88. In a box it is a stop of the
// keyboard's focus (see ModalPanel); its accessible name is its label unless the view gives one
// (accessibleName).
Item {
    id: root
    property var button
    property real fontPixelSize: 36
    property string accessibleName: button ? button.btn_txt : ""
    readonly property int frame: button ? button.frame : 1

    implicitWidth: 240
    implicitHeight: 100

    readonly property bool tabStop: true
    readonly property bool pressedByReturn: true
    readonly property real ringDepth: 6
    Accessible.role: Accessible.Button
    Accessible.name: accessibleName
    Accessible.focusable: true
    Accessible.onPressAction: press()
    function press() {
        if (root.button)
            root.button.click()
    }

    Rectangle {
        id: edge
        width: root.width
        height: root.height
        y: 6
        radius: height / 2
        color: root.frame === 3 ? "#2f9a45" : "#d9731a"
    }

    Rectangle {
        id: face
        width: root.width
        height: root.height
        y: root.frame === 2 ? 3 : 0
        radius: height / 2
        color: root.frame === 3 ? "#5cc96b" : root.frame === 2 ? "#ffc27a" : "#ff9a3c"

        Rectangle {
            x: face.radius * 0.6
            y: face.height * 0.09
            width: face.width - 2 * x
            height: face.height * 0.18
            radius: height / 2
            color: "white"
            opacity: 0.28
        }

        FitText {
            objectName: "btn_txt"
            anchors.fill: parent
            anchors.leftMargin: face.radius * 0.6
            anchors.rightMargin: face.radius * 0.6
            text: root.button ? root.button.btn_txt : ""
            color: "#3a2a7a"
            fullPixelSize: root.fontPixelSize
            minimumPixelSize: 16
            sizeTexts: root.button ? root.button.size_texts : []
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
        }
    }

    MouseArea {
        id: area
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
