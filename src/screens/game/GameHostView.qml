import QtQuick
import QtQuick.Shapes
import "qrc:/pib/qml"

// The game host: black stage; the host's 960 × 640 layout scaled to fit the screen whole and
// centred; the game's own view above the layout, the back arrow above the game.
Item {
    id: root
    property var screen
    anchors.fill: parent

    Style { id: theme }

    function report_size() {
        if (root.screen)
            root.screen.set_screen_size(Math.round(width), Math.round(height))
    }
    onWidthChanged: report_size()
    onHeightChanged: report_size()
    Component.onCompleted: {
        report_size()
        load_game()
    }

    function load_game() {
        if (root.screen && root.screen.game)
            // Named after its view ("WackaweedView"), so each game's labels are kinds of their own.
            gameLoader.setSource(root.screen.game_view, { game: root.screen.game, language: root.screen.language,
                                                          objectName: String(root.screen.game_view).split("/").pop().replace(".qml", "") })
        else
            gameLoader.source = ""
    }
    Connections {
        target: root.screen
        function onGame_changed() { root.load_game() }
    }

    Rectangle {
        anchors.fill: parent
        color: "black"
    }

    Item {
        id: host
        objectName: "host"
        width: 960
        height: 640
        x: root.screen ? root.screen.host_x : 0
        y: root.screen ? root.screen.host_y : 0
        scale: root.screen ? root.screen.host_scale : 1
        transformOrigin: Item.TopLeft
        visible: root.screen && root.screen.host_visible

        // Clips of the host's layout that lie under the game.
        Item {
            objectName: "play_video_mc"
            anchors.fill: parent
            visible: root.screen && root.screen.play_video_visible
        }
        Item {
            objectName: "video_loader"
            anchors.fill: parent
            visible: root.screen && root.screen.video_loader_visible
        }

        // The game's view is made across frames, a few milliseconds at a time.
        Loader {
            id: gameLoader
            objectName: "game_view"
            asynchronous: true
            x: root.screen ? root.screen.game_x : 0
            y: root.screen ? root.screen.game_y : 0
            width: 960
            height: 640
        }

        // No game under this key: a friendly word and the way back.
        Item {
            objectName: "missing_game"
            anchors.fill: parent
            visible: root.screen && root.screen.missing_game

            Rectangle {
                anchors.fill: parent
                gradient: Gradient {
                    GradientStop { position: 0; color: "#8fd3ff" }
                    GradientStop { position: 0.7; color: "#cdeeff" }
                    GradientStop { position: 0.7; color: "#7ed957" }
                    GradientStop { position: 1; color: "#5cc96b" }
                }
            }
            Rectangle {
                anchors.centerIn: parent
                width: 700
                height: 380
                radius: theme.radius
                color: theme.paper
                border.color: theme.ink
                border.width: 6

                Pib {
                    x: 40
                    anchors.verticalCenter: parent.verticalCenter
                    width: 200
                    height: 200
                }
                Column {
                    x: 270
                    width: 390
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 16
                    Text {
                        objectName: "missing_title"
                        width: parent.width
                        text: root.screen ? root.screen.missing_title : ""
                        font.pixelSize: 64
                        font.bold: true
                        color: theme.ink
                    }
                    Text {
                        objectName: "missing_text"
                        width: parent.width
                        text: root.screen ? root.screen.missing_text : ""
                        wrapMode: Text.WordWrap
                        font.pixelSize: 32
                        color: theme.ink
                    }
                }
            }
        }

        // The back arrow: a big round button in the corner, above the game.
        Item {
            id: back
            objectName: "back_btn"
            x: 16
            y: 16
            width: 104
            height: 104
            visible: root.screen && root.screen.back_visible
            readonly property int frame: root.screen ? root.screen.back_btn.frame : 1
            Accessible.role: Accessible.Button
            Accessible.name: root.screen ? root.screen.words.back_btn || "" : ""
            Accessible.onPressAction: root.screen.back_btn.click()

            Rectangle {
                y: 6
                width: parent.width
                height: parent.height
                radius: width / 2
                color: "#d9731a"
            }
            Rectangle {
                id: face
                y: back.frame === 2 ? 3 : 0
                width: parent.width
                height: parent.height
                radius: width / 2
                color: back.frame === 2 ? "#ffc27a" : "#ff9a3c"
                border.color: theme.ink
                border.width: 5

                Shape {
                    anchors.fill: parent
                    ShapePath {
                        strokeColor: theme.ink
                        strokeWidth: 5
                        fillColor: "white"
                        joinStyle: ShapePath.RoundJoin
                        PathSvg { path: "M 24 52 L 52 26 L 52 42 L 80 42 L 80 62 L 52 62 L 52 78 Z" }
                    }
                }
            }
            MouseArea {
                anchors.fill: parent
                hoverEnabled: true
                cursorShape: Qt.PointingHandCursor
                onEntered: root.screen.back_btn.pointer_over()
                onPressed: root.screen.back_btn.pointer_over()
                onExited: root.screen.back_btn.pointer_out()
                onCanceled: root.screen.back_btn.pointer_out()
                onClicked: root.screen.back_btn.click()
            }
        }
    }
}
