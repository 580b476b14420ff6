import QtQuick
import "qrc:/pib/games"
import "qrc:/pib/qml"

// The beach: the field (640 wide, the beach hut is its right wall), Pib heading the ball, the
// score on the hut, the start and end panels. The whole game takes presses and drags; the
// figures glide between the game's ticks.
Item {
    id: root
    property var game
    // The app's language, given by the host: the controls are named in it.
    property string language
    readonly property url art: game ? game.art : ""
    readonly property real detail: Math.max(1, Window.height / 640)
    width: 960
    height: 640

    Style { id: theme }

    Image {
        objectName: "field"
        anchors.fill: parent
        source: root.art + "field.svg"
        sourceSize: Qt.size(960 * root.detail, 640 * root.detail)
    }

    // The score, on the hut's board.
    Text {
        objectName: "score_txt"
        x: 688
        y: 180
        width: 226
        horizontalAlignment: Text.AlignHCenter
        text: root.game ? root.game.score_label : ""
        font.pixelSize: 44
        font.bold: true
        color: theme.ink
    }
    Text {
        objectName: "scoreno"
        x: 688
        y: 232
        width: 226
        height: 140
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        text: root.game ? root.game.scoreno : ""
        font.pixelSize: 120
        font.bold: true
        fontSizeMode: Text.HorizontalFit
        color: "#ff6f91"
        style: Text.Outline
        styleColor: theme.ink
    }

    // The ball's shadow on the sand grows as the ball comes down.
    Rectangle {
        readonly property real near: root.game ? Math.max(0, Math.min(1, root.game.ball_y / 560)) : 0
        x: (root.game ? root.game.ball_x : 320) - width / 2
        y: 612
        width: 30 + 50 * near
        height: 10 + 6 * near
        radius: height / 2
        color: "#3a2a7a"
        opacity: 0.12 + 0.18 * near
        Behavior on x { NumberAnimation { duration: 40 } }
    }

    Pib {
        objectName: "thePaddle"
        width: 150
        height: 150
        x: (root.game ? root.game.paddle_x : 320) - 75
        y: 499
        layer.enabled: true
        waving: root.game && root.game.finishClip.visible
        Behavior on x { NumberAnimation { duration: 80 } }
    }

    Image {
        objectName: "theBall"
        width: 80
        height: 80
        x: (root.game ? root.game.ball_x : 320) - 40
        y: (root.game ? root.game.ball_y : 480) - 40
        rotation: root.game ? root.game.ball_rotation : 0
        source: root.art + "ball.svg"
        sourceSize: Qt.size(80 * root.detail, 80 * root.detail)
        Behavior on x { NumberAnimation { duration: 40 } }
        Behavior on y { NumberAnimation { duration: 40 } }
    }

    // Presses and drags anywhere on the game move Pib.
    MouseArea {
        objectName: "pointer"
        anchors.fill: parent
        onPressed: (mouse) => root.game.pointer_down(mouse.x)
        onPositionChanged: (mouse) => root.game.pointer_move(mouse.x)
        onReleased: root.game.pointer_up()
        onCanceled: root.game.pointer_up()
        // Across the field: where a finger is, Pib goes.
        Accessible.role: Accessible.Slider
        Accessible.name: root.game ? root.game.control_name("pointer", root.language) : ""
    }

    GamePanelView {
        objectName: "instructions"
        panel: root.game ? root.game.instructions : null
        buttonName: "playbtn"
        pictureWidth: 200
        pictures: [
            Pib { x: 10; y: 150; width: 180; height: 180; waving: true },
            Image {
                x: 60; y: 40; width: 100; height: 100
                source: root.art + "ball.svg"
                sourceSize: Qt.size(100 * root.detail, 100 * root.detail)
            }
        ]
    }
    GamePanelView {
        objectName: "finishClip"
        panel: root.game ? root.game.finishClip : null
        buttonName: "finishButton"
        pictureWidth: 200
        pictures: [
            Pib { x: 10; y: 150; width: 180; height: 180; waving: true },
            Text {
                x: 0; y: 30; width: 200
                horizontalAlignment: Text.AlignHCenter
                text: root.game ? root.game.scoreno : ""
                font.pixelSize: 100
                font.bold: true
                color: "#ffd84a"
                style: Text.Outline
                styleColor: theme.ink
            }
        ]
    }
}
