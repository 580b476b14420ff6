import QtQuick
import "qrc:/pib/controls"
import "qrc:/pib/qml"

// A GrownUpsGate over the current screen: the title with the close button beside it, the
// question, its numbers in words, a mark for each digit tapped (or the wrong answer's notice)
// and the keypad of digits 1 to 9. The keyboard's digits press the keys too.
// Place it over the stage: GrownUpsGateView { box: shell.gate } (it fills its parent).
ModalPanel {
    id: root
    shown: box ? box.shown : false
    panelWidth: Math.min(width - 48, 592)
    Accessible.name: box ? box.gate_title : ""
    Accessible.description: box ? box.gate_question + " " + box.gate_words : ""

    Style { id: theme }

    Keys.onPressed: (event) => {
        if (!root.keysOn || !root.box || event.key < Qt.Key_1 || event.key > Qt.Key_9)
            return
        event.accepted = true
        if (!event.isAutoRepeat)
            root.box.press(event.key - Qt.Key_0)
    }

    // The title, clear of the close button in the panel's corner.
    Item {
        width: root.contentWidth
        height: title.height

        BoxText {
            id: title
            objectName: "gate_title"
            x: 64
            width: parent.width - 128
            text: root.box ? root.box.gate_title : ""
            font.pixelSize: 40
            font.bold: true
        }

        // A round button with a cross: no text, named for screen readers.
        BasicButtonView {
            objectName: "close_btn"
            x: parent.width + root.padding - width - 14
            y: 14 - root.padding
            width: 88
            height: 82
            button: root.box ? root.box.close_btn : null
            accessibleName: root.box ? root.box.close_name : ""
            Repeater {
                model: [45, -45]
                Rectangle {
                    required property int modelData
                    x: 44 - width / 2
                    y: 41 - height / 2 + (parent.frame === 2 ? 3 : 0)
                    width: 40
                    height: 9
                    radius: 4.5
                    rotation: modelData
                    color: theme.ink
                }
            }
        }
    }

    BoxText {
        objectName: "gate_question"
        text: root.box ? root.box.gate_question : ""
    }

    BoxText {
        objectName: "gate_words"
        text: root.box ? root.box.gate_words : ""
        font.pixelSize: 40
        font.bold: true
        color: "#d9731a"
    }

    // The digits tapped so far as marks; after a wrong answer, its notice in their place.
    Item {
        width: root.contentWidth
        height: 48

        Row {
            anchors.centerIn: parent
            spacing: 20
            visible: notice.text === ""
            Repeater {
                model: 3
                Rectangle {
                    required property int index
                    width: 30
                    height: 30
                    radius: 15
                    color: root.box && index < root.box.entered ? theme.ink : "transparent"
                    border.color: theme.ink
                    border.width: 4
                }
            }
        }
        BoxText {
            id: notice
            objectName: "gate_notice"
            anchors.verticalCenter: parent.verticalCenter
            text: root.box ? root.box.gate_notice : ""
            visible: text !== ""
            font.bold: true
            color: "#cf4569"
        }
    }

    Grid {
        objectName: "gate_keypad"
        anchors.horizontalCenter: parent.horizontalCenter
        columns: 3
        spacing: 18
        Repeater {
            model: root.box ? root.box.keys : []
            BasicButtonView {
                required property var modelData
                required property int index
                objectName: "gate_key_" + (index + 1)
                width: 136
                height: 96
                fontPixelSize: 48
                button: modelData
            }
        }
    }
}
