import QtQuick
import "qrc:/pib/controls"
import "qrc:/pib/controls/text"

// An EmailWindow: the title, the From and To addresses, the subject, the message, the studio
// option, the status line, and Cancel beside Send. Each label sits left of its field; a red
// mark (and a red frame) shows beside an address that failed the check. Tapping anywhere on an
// input area focuses its field. Place it over the screen: EmailWindowView { box: screen.email_box }.
ModalPanel {
    id: root
    shown: box ? box.shown : false
    defaultButton: sendButton
    Accessible.name: box ? box.email_title : ""
    panelWidth: Math.min(width - 32, 608)

    readonly property real labelWidth: 124
    readonly property real gap: 8
    readonly property real markSpace: 56
    readonly property real frameWidth: contentWidth - labelWidth - gap - markSpace
    readonly property color ink: "#3a2a7a"
    readonly property color alert: "#c8283f"

    component FieldLabel: Text {
        width: root.labelWidth
        height: parent ? parent.height : 0
        color: root.ink
        font.pixelSize: 27
        font.bold: true
        verticalAlignment: Text.AlignVCenter
        fontSizeMode: Text.HorizontalFit
        minimumPixelSize: 18
    }

    // A label, the white frame holding a text field, and room for the error mark.
    component InputRow: Row {
        id: row
        property alias label: labelText.text
        property alias labelName: labelText.objectName
        property string markName: ""
        property var field
        property bool marked: false
        spacing: root.gap
        height: frame.height

        FieldLabel {
            id: labelText
        }
        Rectangle {
            id: frame
            objectName: row.objectName + "_frame"
            readonly property real pad: 14
            width: root.frameWidth
            height: Math.max(88, (row.field ? row.field.view_port.height : 40) + 2 * pad)
            radius: 22
            color: "white"
            border.color: row.marked ? root.alert : fieldView.inputFocused ? "#ff9a3c" : "#d9cfe8"
            border.width: 4
            MouseArea {
                anchors.fill: parent
                onPressed: if (row.field) row.field.assignFocus()
                Accessible.ignored: true // the field itself is the named control
            }
            Item {
                x: frame.pad
                y: (frame.height - (row.field ? row.field.view_port.height : 0)) / 2
                NativeTextView {
                    id: fieldView
                    field: row.field
                    accessibleName: row.label
                }
            }
        }
        Item {
            width: root.markSpace - root.gap
            height: frame.height
            Rectangle {
                objectName: row.markName
                visible: row.marked
                anchors.centerIn: parent
                width: 44
                height: 44
                radius: 22
                color: root.alert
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

    Column {
        width: root.contentWidth
        spacing: 14

        BoxText {
            objectName: "email_title"
            text: root.box ? root.box.email_title : ""
            font.pixelSize: 40
            font.bold: true
            fontSizeMode: Text.HorizontalFit
            minimumPixelSize: 24
            wrapMode: Text.NoWrap
        }


        InputRow {
            objectName: "from_row"
            labelName: "from_lbl"
            markName: "error_box_from"
            label: root.box ? root.box.from_lbl : ""
            field: root.box ? root.box.from_email_txt : null
            marked: root.box ? root.box.error_box_from : false
        }
        InputRow {
            objectName: "to_row"
            labelName: "to_lbl"
            markName: "error_box_to"
            label: root.box ? root.box.to_lbl : ""
            field: root.box ? root.box.to_email_txt : null
            marked: root.box ? root.box.error_box_to : false
        }
        Row {
            spacing: root.gap
            height: 72
            FieldLabel {
                objectName: "sub_lbl"
                text: root.box ? root.box.sub_lbl : ""
            }
            Rectangle {
                width: root.frameWidth
                height: parent.height
                radius: 22
                color: "#f4eefc"
                Text {
                    objectName: "sub_txt"
                    anchors.fill: parent
                    anchors.leftMargin: 14
                    anchors.rightMargin: 14
                    text: root.box ? root.box.sub_txt : ""
                    color: "#333333"
                    font.pixelSize: 24
                    elide: Text.ElideRight
                    verticalAlignment: Text.AlignVCenter
                }
            }
        }
        InputRow {
            objectName: "msg_row"
            labelName: "msg_lbl"
            label: root.box ? root.box.msg_lbl : ""
            field: root.box ? root.box.msg_txt : null
        }

        // The studio option: a tick box and its label, the whole row one touch target (and a
        // stop of the keyboard's focus).
        Item {
            id: studioRow
            objectName: "kelpo_row"
            readonly property bool ticked: root.box ? root.box.kelpo_submit === 2 : false
            width: root.contentWidth
            height: 88
            enabled: root.box ? root.box.kelpo_active : false
            readonly property bool tabStop: true
            readonly property real ringRadius: 24
            Accessible.role: Accessible.CheckBox
            Accessible.name: root.box ? root.box.kelpo_txt : ""
            Accessible.checkable: true
            Accessible.checked: ticked
            Accessible.focusable: true
            Accessible.onPressAction: press()
            Accessible.onToggleAction: press()
            function press() {
                if (root.box && root.box.kelpo_active)
                    root.box.kelpo_clicked()
            }
            Row {
                anchors.verticalCenter: parent.verticalCenter
                spacing: 16
                Rectangle {
                    objectName: "kelpo_submit"
                    readonly property bool on: root.box ? root.box.kelpo_submit === 2 : false
                    width: 60
                    height: 60
                    radius: 16
                    color: on ? "#5cc96b" : "white"
                    border.color: on ? "#2f9a45" : "#b9aed0"
                    border.width: 5
                    Text {
                        anchors.centerIn: parent
                        visible: parent.on
                        text: "\u2713"
                        color: "white"
                        font.pixelSize: 44
                        font.bold: true
                    }
                }
                Text {
                    objectName: "kelpo_txt"
                    width: root.contentWidth - 76
                    height: 60
                    text: root.box ? root.box.kelpo_txt : ""
                    color: root.ink
                    font.pixelSize: 30
                    font.bold: true
                    verticalAlignment: Text.AlignVCenter
                    fontSizeMode: Text.HorizontalFit
                    minimumPixelSize: 18
                }
            }
            MouseArea {
                anchors.fill: parent
                enabled: root.box ? root.box.kelpo_active : false
                cursorShape: enabled ? Qt.PointingHandCursor : Qt.ArrowCursor
                onClicked: studioRow.press()
            }
        }

        BoxText {
            objectName: "message_txt"
            text: root.box ? root.box.message_txt : ""
            color: root.box && root.box.sending ? root.ink : root.alert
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
                id: sendButton
                objectName: "ok_btn"
                width: (root.contentWidth - 24) / 2
                opacity: root.box ? root.box.send_opacity : 1
                button: root.box ? root.box.ok_btn : null
            }
        }
    }
}
