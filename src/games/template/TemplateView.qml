import QtQuick
import "qrc:/pib/qml"

// Draws a TemplateGame: sky, the star, the score and the start panel; taps go to the game.
Item {
    id: root
    property var game
    // The app's language, given by the host: the controls are named in it.
    property string language
    width: 960
    height: 640

    Style { id: theme }

    Rectangle {
        anchors.fill: parent
        gradient: Gradient {
            GradientStop { position: 0; color: "#8fd3ff" }
            GradientStop { position: 1; color: "#cdeeff" }
        }
    }

    Text {
        objectName: "score"
        anchors.right: parent.right
        anchors.rightMargin: 40
        y: 24
        text: root.game ? root.game.score : ""
        font.pixelSize: 64
        font.bold: true
        color: theme.ink
    }

    Text {
        objectName: "star"
        visible: root.game && !root.game.panel_visible
        x: root.game ? root.game.star_x - width / 2 : 0
        y: root.game ? root.game.star_y - height / 2 : 0
        rotation: root.game ? root.game.spin : 0
        text: "★"
        font.pixelSize: 160
        color: "#ffd84a"
        style: Text.Outline
        styleColor: theme.ink
        MouseArea {
            anchors.fill: parent
            onPressed: root.game.tap_star()
            Accessible.role: Accessible.Button
            Accessible.name: root.game ? root.game.control_name("star", root.language) : ""
            Accessible.onPressAction: root.game.tap_star()
        }
    }

    Rectangle {
        objectName: "panel"
        visible: root.game && root.game.panel_visible
        anchors.centerIn: parent
        width: 560
        height: 320
        radius: theme.radius
        color: theme.paper
        border.color: theme.ink
        border.width: 6

        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            y: 40
            text: root.game ? root.game.title : ""
            font.pixelSize: 52
            font.bold: true
            color: theme.ink
        }
        Rectangle {
            objectName: "play"
            anchors.horizontalCenter: parent.horizontalCenter
            y: 180
            width: 280
            height: 100
            radius: 50
            color: theme.sections.game.face
            border.color: theme.ink
            border.width: 5
            Accessible.role: Accessible.Button
            Accessible.name: root.game ? root.game.button : ""
            Accessible.onPressAction: root.game.play()
            Text {
                anchors.centerIn: parent
                text: root.game ? root.game.button : ""
                font.pixelSize: 40
                font.bold: true
                color: "white"
            }
            MouseArea {
                anchors.fill: parent
                cursorShape: Qt.PointingHandCursor
                onClicked: root.game.play()
            }
        }
    }
}
