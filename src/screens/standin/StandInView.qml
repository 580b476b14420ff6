import QtQuick

// Placeholder look: the screen's name and a big button for each way on.
Item {
    id: root
    property var screen
    anchors.fill: parent

    Rectangle {
        anchors.centerIn: parent
        width: parent.width - 80
        height: column.height + 80
        radius: 40
        color: "#fffdf5"
        border.color: "#ff9a3c"
        border.width: 6

        Column {
            id: column
            anchors.centerIn: parent
            spacing: 24

            Text {
                anchors.horizontalCenter: parent.horizontalCenter
                text: root.screen ? root.screen.slug : ""
                font.pixelSize: 40
                font.bold: true
                color: "#3a2a7a"
            }

            Repeater {
                model: root.screen ? root.screen.ways : []
                delegate: BigButton {
                    required property string modelData
                    objectName: "way_" + modelData
                    label: modelData
                    onClicked: root.screen.request_screen(modelData)
                }
            }

            BigButton {
                objectName: "back"
                visible: root.screen && root.screen.has_back
                label: "⟵ back"
                onClicked: root.screen.back()
            }

            BigButton {
                objectName: "language_toggle"
                visible: root.screen && root.screen.has_language_toggle
                // Labelled with the other language.
                label: root.screen && root.screen.language === "en" ? "Cymraeg" : "English"
                color: "#5cc96b"
                onClicked: root.screen.request_language_toggle()
            }
        }
    }

    component BigButton: Rectangle {
        id: button
        property string label
        signal clicked
        width: 460
        height: 96
        radius: 48
        Accessible.role: Accessible.Button
        Accessible.name: label
        Accessible.onPressAction: button.clicked()
        color: area.pressed ? "#ffb86b" : "#ff9a3c"
        Text {
            anchors.centerIn: parent
            text: button.label
            font.pixelSize: 30
            font.bold: true
            color: "white"
        }
        MouseArea {
            id: area
            anchors.fill: parent
            onClicked: button.clicked()
        }
    }
}
