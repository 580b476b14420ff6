import QtQuick
import QtQuick.Shapes

// One frame per season, numbered from 1: 1 spring, 2 summer, 3 autumn, 4 winter; an unknown
// number shows the first. Sky, sun or clouds, two rolling hills and the season's details,
// drawn for the 640 × 960 stage and scaled to cover the item.
// Drawn into data/img/art/ by pib-render-art (tools/art/render_art.cpp); the app shows the pictures.
Item {
    id: root
    property int frame: 1
    readonly property int season: frame >= 1 && frame <= 4 ? frame : 1
    readonly property int pick: season - 1

    readonly property var skies: [
        ["#86d8ff", "#e6fbff"],   // spring
        ["#3db3ff", "#c4ecff"],   // summer
        ["#a9b8cc", "#f3dcc0"],   // autumn, a rainy afternoon
        ["#9fb9e8", "#f0f5ff"]    // winter
    ]
    readonly property var farHills: ["#a8e27c", "#8fd65c", "#f2c45a", "#eef4ff"]
    readonly property var nearHills: ["#72cc58", "#4fbf45", "#e8963c", "#ffffff"]
    readonly property var hillLines: ["#58b043", "#3ea637", "#c0702a", "#c9d8f2"]

    // n snowflakes spread over the sky, as one SVG path.
    function flakes(n) {
        let d = ""
        for (let i = 0; i < n; ++i) {
            const cx = (i * 137) % 620 + 10
            const cy = 150 + (i * 89) % 640
            const r = 5 + (i * 7) % 6
            for (let k = 0; k < 3; ++k) {
                const a = k * Math.PI / 3 + i
                const dx = r * Math.cos(a), dy = r * Math.sin(a)
                d += `M ${cx - dx} ${cy - dy} L ${cx + dx} ${cy + dy} `
            }
        }
        return d
    }
    // Leaves at [x, y, angle]: pointed ovals, as one SVG path.
    function leaves(list) {
        let d = ""
        for (const [x, y, angle] of list) {
            const a = angle * Math.PI / 180, c = Math.cos(a), s = Math.sin(a)
            const p = (u, v) => `${x + u * c - v * s} ${y + u * s + v * c}`
            d += `M ${p(-16, 0)} Q ${p(0, -12)} ${p(16, 0)} Q ${p(0, 12)} ${p(-16, 0)} Z `
        }
        return d
    }

    clip: true

    Rectangle {
        objectName: "sky"
        anchors.fill: parent
        gradient: Gradient {
            GradientStop { position: 0; color: root.skies[root.pick][0] }
            GradientStop { position: 0.75; color: root.skies[root.pick][1] }
        }
    }

    Item {
        id: art
        objectName: "season_" + root.season
        width: 640
        height: 960
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        transformOrigin: Item.Bottom
        scale: Math.max(root.width / 640, root.height / 960)

        // Sun: spring and summer; summer's is bigger and has rays.
        Item {
            visible: root.season === 1 || root.season === 2
            x: 470
            y: 40
            width: 130
            height: 130
            Repeater {
                model: root.season === 2 ? 12 : 0
                Rectangle {
                    id: ray
                    required property int index
                    x: 65 - 7
                    y: -18
                    width: 14
                    height: 34
                    radius: 7
                    color: "#ffe36b"
                    transform: Rotation { origin.x: 7; origin.y: 83; angle: ray.index * 30 }
                }
            }
            Rectangle {
                anchors.centerIn: parent
                width: root.season === 2 ? 120 : 100
                height: width
                radius: width / 2
                color: "#ffd23c"
                border.color: "#ffe98f"
                border.width: 10
            }
        }

        // Clouds: white in spring and summer, grey and heavy in autumn and winter.
        Repeater {
            model: root.season === 2 ? [[60, 150, 1.0]]
                 : root.season === 1 ? [[40, 120, 1.0], [330, 60, 0.8]]
                 : [[10, 70, 1.15], [250, 30, 1.0], [440, 120, 0.9]]
            Cloud {
                required property var modelData
                x: modelData[0]
                y: modelData[1]
                scale: modelData[2]
                transformOrigin: Item.TopLeft
                color: root.season <= 2 ? "white" : root.season === 3 ? "#dfe4ec" : "#f4f7fc"
                rain: root.season === 3
            }
        }

        // Snowflakes all over the winter sky: six-armed stars, in one path.
        Shape {
            visible: root.season === 4
            anchors.fill: parent
            antialiasing: true
            ShapePath {
                strokeColor: "white"
                strokeWidth: 3
                capStyle: ShapePath.RoundCap
                fillColor: "transparent"
                PathSvg { path: root.flakes(46) }
            }
        }

        // Far and near hills.
        Shape {
            anchors.fill: parent
            antialiasing: true
            ShapePath {
                fillColor: root.farHills[root.pick]
                strokeColor: root.hillLines[root.pick]
                strokeWidth: 4
                PathSvg { path: "M -10 730 C 90 650 220 640 330 700 C 430 640 560 630 650 690 L 650 970 L -10 970 Z" }
            }
            ShapePath {
                fillColor: root.nearHills[root.pick]
                strokeColor: root.hillLines[root.pick]
                strokeWidth: 4
                PathSvg { path: "M -10 820 C 150 740 420 740 650 800 L 650 970 L -10 970 Z" }
            }
        }

        // Spring and summer flowers in the grass.
        Repeater {
            model: root.season <= 2 ? [[40, 860], [120, 900], [210, 850], [470, 880], [560, 840], [600, 915], [300, 920]] : []
            Flower {
                required property var modelData
                required property int index
                x: modelData[0]
                y: modelData[1]
                petals: root.season === 2 ? "#ffd23c" : ["#ff8fab", "white", "#c7a4ff"][index % 3]
            }
        }

        // Autumn: a round orange tree on the hill and leaves on the way down.
        Item {
            visible: root.season === 3
            x: 470
            y: 640
            Rectangle { x: 58; y: 110; width: 26; height: 120; radius: 8; color: "#8a5126" }
            Rectangle { x: 0; y: 20; width: 140; height: 120; radius: 60; color: "#f08a24"; border.color: "#c4641a"; border.width: 4 }
            Rectangle { x: 30; y: 0; width: 90; height: 80; radius: 40; color: "#ffa53a"; border.color: "#c4641a"; border.width: 4 }
            Rectangle { x: 20; y: 60; width: 16; height: 16; radius: 8; color: "#e0452c" }
            Rectangle { x: 96; y: 40; width: 16; height: 16; radius: 8; color: "#e0452c" }
        }
        Shape {
            visible: root.season === 3
            anchors.fill: parent
            antialiasing: true
            ShapePath {
                fillColor: "#f07f1f"
                strokeColor: "#b5541a"
                strokeWidth: 2
                joinStyle: ShapePath.RoundJoin
                PathSvg { path: root.leaves([[210, 640, 20], [330, 560, -30], [420, 700, 60], [160, 520, 70], [590, 520, -10], [60, 760, 35]]) }
            }
        }

        // Winter: snowy fir trees.
        Repeater {
            model: root.season === 4 ? [[30, 700, 1.0], [520, 690, 1.15], [440, 745, 0.8]] : []
            Fir {
                required property var modelData
                x: modelData[0]
                y: modelData[1]
                scale: modelData[2]
                transformOrigin: Item.Bottom
            }
        }
    }

    component Cloud: Item {
        id: cloud
        property color color: "white"
        property bool rain: false
        width: 200
        height: 110
        Repeater {
            model: cloud.rain ? 6 : 0
            Rectangle {
                required property int index
                x: 30 + index * 27
                y: 90 + (index % 2) * 16
                width: 7
                height: 24
                radius: 3.5
                rotation: 12
                color: "#5b9be0"
            }
        }
        Rectangle { x: 0; y: 40; width: 200; height: 56; radius: 28; color: cloud.color }
        Rectangle { x: 30; y: 12; width: 80; height: 80; radius: 40; color: cloud.color }
        Rectangle { x: 90; y: 0; width: 80; height: 80; radius: 40; color: cloud.color }
    }

    component Flower: Item {
        id: flower
        property color petals: "#ff8fab"
        width: 30
        height: 44
        Rectangle { x: 13; y: 20; width: 4; height: 24; color: "#3d9a35" }
        Repeater {
            model: 5
            Rectangle {
                required property int index
                width: 14
                height: 14
                radius: 7
                color: flower.petals
                x: 15 - 7 + 8 * Math.cos(index * 2 * Math.PI / 5 - Math.PI / 2)
                y: 15 - 7 + 8 * Math.sin(index * 2 * Math.PI / 5 - Math.PI / 2)
            }
        }
        Rectangle { x: 10; y: 10; width: 10; height: 10; radius: 5; color: "#ffb020" }
    }

    component Fir: Item {
        width: 100
        height: 150
        Rectangle { x: 42; y: 120; width: 16; height: 30; color: "#7a4a26" }
        Shape {
            anchors.fill: parent
            antialiasing: true
            ShapePath {
                fillColor: "#3f9a5c"
                strokeColor: "#2e7a45"
                strokeWidth: 3
                joinStyle: ShapePath.RoundJoin
                PathSvg { path: "M 50 0 L 80 50 L 66 50 L 92 92 L 74 92 L 100 126 L 0 126 L 26 92 L 8 92 L 34 50 L 20 50 Z" }
            }
            ShapePath {
                fillColor: "white"
                strokeColor: "transparent"
                strokeWidth: 0
                PathSvg { path: "M 50 0 L 66 26 L 56 22 L 50 30 L 44 22 L 34 26 Z M 34 50 L 66 50 L 60 58 L 50 54 L 40 58 Z M 26 92 L 74 92 L 66 100 L 50 96 L 34 100 Z" }
            }
        }
    }
}
