import QtQuick

// One hole: the pit, the figure rising out of it (cut at the pit's lip), the soil in front,
// the stars of a hit; a press anywhere on it goes to the game.
Item {
    id: root
    property var hole
    property string accessibleName
    property url art
    property real detail: 1
    signal pressed
    x: hole ? hole.x : 0
    y: hole ? hole.y : 0

    Image {
        x: -85
        y: -25
        source: root.art + "hole_back.svg"
        sourceSize: Qt.size(170 * root.detail, 70 * root.detail)
        width: 170
        height: 70
    }
    // The figure shows only above the lip (y = 14).
    Item {
        x: -80
        y: -250
        width: 160
        height: 264
        clip: true
        Image {
            objectName: "mole"
            x: 10
            y: (root.hole ? root.hole.figure_y : 20) + 250
            width: 140
            height: 200
            source: root.art + (root.hole && root.hole.frame === 2 ? "weed.svg" : "grell.svg")
            sourceSize: Qt.size(140 * root.detail, 200 * root.detail)
        }
    }
    Image {
        x: -95
        y: -10
        source: root.art + "hole_front.svg"
        sourceSize: Qt.size(190 * root.detail, 70 * root.detail)
        width: 190
        height: 70
    }
    Image {
        objectName: "stars"
        visible: root.hole && root.hole.stars_visible
        x: -100
        y: (root.hole ? root.hole.figure_y : 20) - 50
        width: 200
        height: 120
        source: root.art + "stars.svg"
        sourceSize: Qt.size(200 * root.detail, 120 * root.detail)
    }
    MouseArea {
        objectName: "hole_area"
        x: -80
        y: Math.min(root.hole ? root.hole.figure_y : 20, -20)
        width: 160
        height: 50 - y
        onPressed: root.pressed()
        Accessible.role: Accessible.Button
        Accessible.name: root.accessibleName
        Accessible.onPressAction: root.pressed()
    }
}
