import QtQuick
import "qrc:/pib/games"
import "qrc:/pib/qml"

// The garden: holes with weeds and Grell, the time bar and the ten score lights on top, and
// the three panels. Every press goes to the game, beside a panel too (the hit sound plays
// whether or not a game is on); the trowel swing is the view's own.
Item {
    id: root
    property var game
    // The app's language, given by the host: the controls are named in it.
    property string language
    readonly property url art: game ? game.art : ""
    // Pictures are drawn for the screen's pixels, not the design's.
    readonly property real detail: Math.max(1, Window.height / 640)
    width: 960
    height: 640

    Style { id: theme }

    Image {
        anchors.fill: parent
        source: root.art + "garden.svg"
        sourceSize: Qt.size(960 * root.detail, 640 * root.detail)
    }

    Item {
        objectName: "pop_ups"
        anchors.fill: parent
        Repeater {
            model: root.game ? root.game.holes : []
            delegate: WeedHoleView {
                required property var modelData
                hole: modelData
                accessibleName: root.game ? root.game.control_name("hole", root.language).arg(modelData.index + 1) : ""
                art: root.art
                detail: root.detail
                onPressed: {
                    trowel.swing(x, y + Math.min(hole.figure_y, 0) + 40)
                    root.game.press(hole.index)
                }
            }
        }
    }

    // The trowel's swing where the child pressed.
    Image {
        id: trowel
        width: 90
        height: 120
        visible: false
        source: root.art + "trowel.svg"
        sourceSize: Qt.size(120 * root.detail, 160 * root.detail)
        transformOrigin: Item.Top
        function swing(px, py) {
            x = px + 10
            y = py - 110
            swingAnimation.restart()
        }
        SequentialAnimation {
            id: swingAnimation
            PropertyAction { target: trowel; property: "visible"; value: true }
            NumberAnimation { target: trowel; property: "rotation"; from: -50; to: 30; duration: 120; easing.type: Easing.InQuad }
            PauseAnimation { duration: 120 }
            PropertyAction { target: trowel; property: "visible"; value: false }
        }
    }

    // Time: the bar empties as the 30 seconds go by.
    Item {
        objectName: "gameTime"
        x: 136
        y: 22
        width: 284
        height: 76
        Rectangle {
            anchors.fill: parent
            radius: 38
            color: theme.paper
            border.color: theme.ink
            border.width: 5
        }
        Item {
            objectName: "time_graphic"
            x: 24
            y: 20
            width: 241
            height: 36
            Rectangle {
                anchors.fill: parent
                radius: 18
                color: "#e6dcc4"
                border.color: theme.ink
                border.width: 3
            }
            Rectangle {
                objectName: "masker"
                readonly property real used: Math.max(0, Math.min(241, (root.game ? root.game.masker_x : -134) + 134))
                x: used
                width: 241 - used
                height: parent.height
                radius: 18
                visible: width > 2
                gradient: Gradient {
                    orientation: Gradient.Horizontal
                    GradientStop { position: 0; color: "#7ed957" }
                    GradientStop { position: 1; color: "#ffd84a" }
                }
                border.color: theme.ink
                border.width: 3
            }
        }
    }

    // Score: ten lights.
    Item {
        objectName: "score"
        x: 432
        y: 18
        width: 512
        height: 82
        Rectangle {
            anchors.fill: parent
            radius: 41
            color: theme.paper
            border.color: theme.ink
            border.width: 5
        }
        Repeater {
            model: root.game ? root.game.lights : []
            delegate: Image {
                required property var modelData
                required property int index
                objectName: "light_" + (index + 1)
                x: 20 + index * 48
                y: 18
                width: 46
                height: 46
                scale: modelData.scale
                source: root.art + (modelData.frame === 2 ? "light_on.svg" : "light_off.svg")
                sourceSize: Qt.size(48 * root.detail * 1.3, 48 * root.detail * 1.3)
            }
        }
    }

    GamePanelView {
        objectName: "instructions"
        passesBeside: true
        panel: root.game ? root.game.instructions : null
        pictureWidth: 200
        pictures: [
            Image {
                x: 20; y: 10; width: 120; height: 171
                source: root.art + "weed.svg"
                sourceSize: Qt.size(140 * root.detail, 200 * root.detail)
                Badge { good: true }
            },
            Image {
                x: 60; y: 190; width: 120; height: 171
                source: root.art + "grell.svg"
                sourceSize: Qt.size(140 * root.detail, 200 * root.detail)
                Badge { good: false }
            }
        ]
    }
    GamePanelView {
        objectName: "try_again"
        passesBeside: true
        panel: root.game ? root.game.try_again : null
        pictureWidth: 200
        pictures: Image {
            x: 10; y: 70; width: 180; height: 257
            source: root.art + "grell.svg"
            sourceSize: Qt.size(180 * root.detail, 257 * root.detail)
        }
    }
    GamePanelView {
        objectName: "win"
        passesBeside: true
        panel: root.game ? root.game.win : null
        pictureWidth: 200
        pictures: [
            Pib { x: 0; y: 100; width: 200; height: 200; waving: true },
            Image {
                x: 0; y: 20; width: 200; height: 120
                source: root.art + "stars.svg"
                sourceSize: Qt.size(200 * root.detail, 120 * root.detail)
            }
        ]
    }

    // A green tick for the weed to pull, a red cross for Grell.
    component Badge: Rectangle {
        property bool good
        x: parent.width - 34
        y: parent.height - 58
        width: 52
        height: 52
        radius: 26
        color: good ? "#5cc96b" : "#ff6f91"
        border.color: "#3a2a7a"
        border.width: 4
        Text {
            anchors.centerIn: parent
            text: parent.good ? "✓" : "×"
            font.pixelSize: 34
            font.bold: true
            color: "white"
        }
    }
}
