import QtQuick
import "qrc:/pib/qml"

// The composer: the title, the four tempo tabs, the grid of forty notes (a row per character,
// a column per step) and the two bars sweeping across it.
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

    // The characters' colours, in the grid's row order: Pib, Fizzo, Oska, Dunsel, Rumpo.
    readonly property var tints: ["#c4e63c", "#ff9a3c", "#8fd3ff", "#c4a6ff", "#ff8fab"]
    readonly property int rowTop: 130
    readonly property int rowStep: 100

    Image {
        anchors.fill: parent
        source: root.art + "bg.svg"
        sourceSize: Qt.size(960 * root.detail, 640 * root.detail)
    }

    // The title, in the language of the game.
    Rectangle {
        x: 134
        y: 14
        width: 346
        height: 86
        radius: 43
        color: theme.paper
        border.color: theme.ink
        border.width: 5
        Text {
            objectName: "game_title"
            anchors.fill: parent
            anchors.leftMargin: 20
            anchors.rightMargin: 20
            text: root.game ? root.game.title_text : ""
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            font.pixelSize: root.game ? textFit.shared_size(root.game.title_texts, text, true, 44, 24, width, height) : 44
            font.bold: true
            color: theme.ink
        }
    }

    // The tempo tabs, slow to fast, then stop.
    Row {
        objectName: "tabbed_buttons"
        x: 500
        y: 6
        spacing: 12
        Repeater {
            model: [
                { name: "slow_btn", icon: "tab_slow.svg", face: "#4fb3ff", edge: "#2a84cc" },
                { name: "play_btn", icon: "tab_play.svg", face: "#5cc96b", edge: "#2f9a45" },
                { name: "fast_btn", icon: "tab_fast.svg", face: "#ff9a3c", edge: "#d9731a" },
                { name: "stop_btn", icon: "tab_stop.svg", face: "#ff6f91", edge: "#cf4569" }
            ]
            delegate: TabButtonView {
                required property var modelData
                tab: root.game ? root.game.tabbed_buttons.tab_named(modelData.name) : null
                Accessible.name: root.game ? root.game.control_name(modelData.name, root.language) : ""
                icon: root.art + modelData.icon
                face: modelData.face
                edge: modelData.edge
                detail: root.detail
            }
        }
    }

    // The grid on its board.
    Rectangle {
        x: 8
        y: 120
        width: 944
        height: 516
        radius: 28
        color: "#4b3a96"
        border.color: theme.ink
        border.width: 5
    }
    Item {
        id: iphone_holder
        objectName: "iphone_holder"
        anchors.fill: parent
        Item {
            objectName: "button_control"
            anchors.fill: parent
            Repeater {
                model: root.game ? root.game.button_control.buttons : []
                delegate: NoteButtonView {
                    required property var modelData
                    required property int index
                    readonly property var range: root.game.columns[Math.floor(index / 5)]
                    btn: modelData
                    grid: root.game.button_control
                    Accessible.name: root.game.control_name("note", root.language)
                                     .arg(modelData.character.charAt(0).toUpperCase() + modelData.character.slice(1))
                                     .arg(modelData.column)
                    art: root.art
                    detail: root.detail
                    tint: root.tints[index % 5]
                    x: (range.from + range.to) / 2 - width / 2
                    y: root.rowTop + (index % 5) * root.rowStep
                }
            }
        }
        MusicBarView {
            objectName: "music_bar"
            bar: root.game ? root.game.music_bar : null
        }
        MusicBarView {
            objectName: "music_bar2"
            bar: root.game ? root.game.music_bar2 : null
        }
    }

    component MusicBarView: Item {
        property var bar
        x: (bar ? bar.x : 0) - 7
        y: 108
        width: 14
        height: 530
        visible: bar !== null && bar.x < 952
        enabled: bar ? bar.takes_taps : false
        Rectangle {
            y: 14
            width: parent.width
            height: parent.height - 24
            radius: 7
            color: "#fffdf5"
            opacity: 0.55
            border.color: "#ffd84a"
            border.width: 4
        }
        Rectangle {
            x: -9
            width: 32
            height: 32
            radius: 16
            color: "#ffd84a"
            border.color: "#3a2a7a"
            border.width: 5
        }
    }
}
