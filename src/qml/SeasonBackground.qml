import QtQuick

// One frame per season, numbered from 1; an unknown number shows the first.
Item {
    id: root
    property int frame: 1

    readonly property var skies: [
        ["#9be7ff", "#e8fbff"],   // 1 spring
        ["#5ec8ff", "#fff4b8"],   // 2 summer
        ["#ffb36b", "#ffe7c4"],   // 3 autumn
        ["#8aa6e8", "#f2f6ff"]    // 4 winter
    ]
    readonly property var grounds: ["#7fdc6a", "#5cc94f", "#d9a441", "#ffffff"]
    readonly property int index: frame >= 1 && frame <= skies.length ? frame - 1 : 0

    Rectangle {
        anchors.fill: parent
        gradient: Gradient {
            GradientStop { position: 0; color: root.skies[root.index][0] }
            GradientStop { position: 1; color: root.skies[root.index][1] }
        }
    }
    Rectangle {
        objectName: "ground"
        width: parent.width * 1.6
        height: parent.height * 0.5
        radius: height / 2
        x: -parent.width * 0.3
        y: parent.height * 0.78
        color: root.grounds[root.index]
    }
}
