import QtQuick
import "qrc:/pib/controls"
import "qrc:/pib/controls/text"

// A LoginMessageBox: title, the user-name and password areas with their text fields, the
// status line, cancel and ok side by side, and register below. Tapping anywhere on an input
// area focuses its field. Place it over the screen: LoginMessageBoxView { box: screen.login_box }.
ModalPanel {
    id: root
    shown: box ? box.shown : false
    defaultButton: okButton
    // Return in a field is the dialog's own: on to the other field, or OK.
    fieldsTakeReturn: true
    Accessible.name: box ? box.msg_title : ""
    panelWidth: Math.min(width - 48, 592)

    BoxText {
        objectName: "msg_title"
        text: root.box ? root.box.msg_title : ""
        font.pixelSize: 40
        font.bold: true
    }

    component InputArea: Column {
        id: area
        property alias label: labelText.text
        property alias labelName: labelText.objectName
        property var field
        property bool marked: false
        width: root.contentWidth
        spacing: 8

        Text {
            id: labelText
            width: parent.width
            color: "#3a2a7a"
            font.pixelSize: 28
            font.bold: true
            elide: Text.ElideRight
        }
        Item {
            width: parent.width
            height: frame.height
            Rectangle {
                id: frame
                objectName: "input_area"
                readonly property real pad: 14
                width: (area.field ? area.field.width : 378) + 2 * pad
                height: Math.max(88, (area.field ? area.field.view_port.height : 40) + 2 * pad)
                radius: 22
                color: "white"
                border.color: fieldView.inputFocused ? "#ff9a3c" : "#d9cfe8"
                border.width: 4
                MouseArea {
                    anchors.fill: parent
                    onPressed: if (area.field) area.field.assignFocus()
                    Accessible.ignored: true // the field itself is the named control
                }
                Item {
                    x: frame.pad
                    y: (frame.height - (area.field ? area.field.view_port.height : 0)) / 2
                    NativeTextView {
                        id: fieldView
                        field: area.field
                        accessibleName: area.label
                    }
                }
            }
            // The error mark, kept hidden by the dialog.
            Rectangle {
                objectName: area.objectName === "username_area" ? "error_box_username" : "error_box_password"
                visible: area.marked
                anchors.verticalCenter: frame.verticalCenter
                x: frame.width + 12
                width: 44
                height: 44
                radius: 22
                color: "#e8475f"
                Text {
                    anchors.centerIn: parent
                    text: "!"
                    color: "white"
                    font.pixelSize: 30
                    font.bold: true
                }
            }
        }
    }

    InputArea {
        objectName: "username_area"
        labelName: "username_lbl"
        label: root.box ? root.box.username_lbl : ""
        field: root.box ? root.box.username_field : null
        marked: root.box ? root.box.error_box_username : false
    }
    InputArea {
        objectName: "password_area"
        labelName: "password_lbl"
        label: root.box ? root.box.password_lbl : ""
        field: root.box ? root.box.password_field : null
        marked: root.box ? root.box.error_box_password : false
    }

    BoxText {
        objectName: "message_txt"
        text: root.box ? root.box.message_txt : ""
        color: "#c8283f"
        font.bold: true
        font.pixelSize: 28
        height: Math.max(implicitHeight, 38)
    }

    Row {
        spacing: 24
        BasicButtonView {
            objectName: "cancel_btn"
            width: (root.contentWidth - 24) / 2
            button: root.box ? root.box.cancel_btn : null
        }
        BasicButtonView {
            id: okButton
            objectName: "ok_btn"
            width: (root.contentWidth - 24) / 2
            opacity: root.box && root.box.checking ? 0.5 : 1
            button: root.box ? root.box.ok_btn : null
        }
    }
    BasicButtonView {
        objectName: "register_btn"
        anchors.horizontalCenter: parent.horizontalCenter
        width: Math.min(root.contentWidth, 320)
        height: 88
        fontPixelSize: 32
        button: root.box ? root.box.register_btn : null
    }
}
