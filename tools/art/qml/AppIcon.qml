import QtQuick

// The app's icon: Pib waving on a bright sky tile with rounded corners and a sun, square at any
// size. Drawn into deploy/icons/ by pib-render-art --icons (tools/art/render_art.cpp).
Item {
    id: root
    implicitWidth: 512
    implicitHeight: 512

    Rectangle {
        id: tile
        anchors.fill: parent
        anchors.margins: root.width / 32
        radius: width * 0.22
        antialiasing: true
        border.color: "#3a2a7a"
        border.width: Math.max(1, root.width / 48)
        gradient: Gradient {
            GradientStop { position: 0.0; color: "#7fdcff" }
            GradientStop { position: 1.0; color: "#3a9cf0" }
        }

        Rectangle {
            x: tile.width * 0.64
            y: tile.height * 0.1
            width: tile.width * 0.24
            height: width
            radius: width / 2
            antialiasing: true
            color: "#ffd23c"
        }
    }

    Pib {
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: root.height * 0.08
        width: root.width * 0.8
        height: width
        waving: true
    }
}
