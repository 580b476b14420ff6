import QtQuick
import QtQuick.Shapes
import "../../../src/qml"

// Pib, the app's mascot: a round yellow-green bird with big eyes, a tiny beak, a leafy tuft,
// rosy cheeks and little orange feet. Drawn in a 200 × 200 box scaled to the item's size.
// `waving` lifts the right wing.
// Drawn into data/img/art/ by pib-render-art (tools/art/render_art.cpp); the app shows the pictures.
Item {
    id: root
    property bool waving: false
    implicitWidth: 200
    implicitHeight: 200

    Style { id: theme }

    Item {
        id: box
        width: 200
        height: 200
        anchors.centerIn: parent
        scale: Math.min(root.width, root.height) / 200

        Shape {
            anchors.fill: parent
            antialiasing: true

            // Feet.
            ShapePath {
                strokeColor: theme.pibLine
                strokeWidth: 4
                joinStyle: ShapePath.RoundJoin
                fillColor: theme.pibBeak
                PathSvg { path: "M 62 176 L 52 194 L 62 190 L 70 196 L 76 190 L 86 194 L 78 176 Z" }
            }
            ShapePath {
                strokeColor: theme.pibLine
                strokeWidth: 4
                joinStyle: ShapePath.RoundJoin
                fillColor: theme.pibBeak
                PathSvg { path: "M 122 176 L 114 194 L 124 190 L 130 196 L 138 190 L 148 194 L 138 176 Z" }
            }

            // Tuft.
            ShapePath {
                strokeColor: theme.pibLine
                strokeWidth: 4
                joinStyle: ShapePath.RoundJoin
                fillColor: theme.pibShade
                PathSvg { path: "M 100 44 C 88 30 86 16 96 8 C 104 18 106 32 100 44 Z M 100 44 C 106 28 118 20 130 22 C 124 34 112 42 100 44 Z M 100 44 C 92 32 80 26 70 30 C 78 40 90 44 100 44 Z" }
            }

            // Left wing behind the body.
            ShapePath {
                strokeColor: theme.pibLine
                strokeWidth: 4
                joinStyle: ShapePath.RoundJoin
                fillColor: theme.pibShade
                PathSvg { path: "M 30 104 C 8 110 2 136 12 150 C 22 146 34 136 38 124 Z" }
            }
            // Right wing: down, or up in a wave.
            ShapePath {
                strokeColor: theme.pibLine
                strokeWidth: 4
                joinStyle: ShapePath.RoundJoin
                fillColor: theme.pibShade
                PathSvg {
                    path: root.waving
                          ? "M 168 100 C 186 84 192 60 184 46 C 172 52 162 70 160 88 Z"
                          : "M 170 104 C 192 110 198 136 188 150 C 178 146 166 136 162 124 Z"
                }
            }

            // Body, a slightly wider than tall ball.
            ShapePath {
                strokeColor: theme.pibLine
                strokeWidth: 5
                fillGradient: RadialGradient {
                    centerX: 78; centerY: 80; centerRadius: 120
                    focalX: 78; focalY: 80
                    GradientStop { position: 0; color: "#e4f77a" }
                    GradientStop { position: 1; color: theme.pibBody }
                }
                startX: 180; startY: 114
                PathAngleArc { centerX: 100; centerY: 114; radiusX: 80; radiusY: 72; startAngle: 0; sweepAngle: 360 }
            }

            // Belly.
            ShapePath {
                strokeWidth: 0
                strokeColor: "transparent"
                fillColor: theme.pibBelly
                startX: 146; startY: 144
                PathAngleArc { centerX: 100; centerY: 144; radiusX: 46; radiusY: 36; startAngle: 0; sweepAngle: 360 }
            }

            // Cheeks.
            ShapePath {
                strokeWidth: 0
                strokeColor: "transparent"
                fillColor: theme.cheek
                startX: 60; startY: 126
                PathAngleArc { centerX: 48; centerY: 126; radiusX: 12; radiusY: 8; startAngle: 0; sweepAngle: 360 }
            }
            ShapePath {
                strokeWidth: 0
                strokeColor: "transparent"
                fillColor: theme.cheek
                startX: 164; startY: 126
                PathAngleArc { centerX: 152; centerY: 126; radiusX: 12; radiusY: 8; startAngle: 0; sweepAngle: 360 }
            }

            // Eyes: white, dark pupils looking a little up, two shines each.
            ShapePath {
                strokeColor: theme.pibLine
                strokeWidth: 4
                fillColor: "white"
                startX: 96; startY: 98
                PathAngleArc { centerX: 73; centerY: 98; radiusX: 23; radiusY: 27; startAngle: 0; sweepAngle: 360 }
            }
            ShapePath {
                strokeColor: theme.pibLine
                strokeWidth: 4
                fillColor: "white"
                startX: 150; startY: 98
                PathAngleArc { centerX: 127; centerY: 98; radiusX: 23; radiusY: 27; startAngle: 0; sweepAngle: 360 }
            }
            ShapePath {
                strokeWidth: 0
                strokeColor: "transparent"
                fillColor: "#2b1d5c"
                startX: 90; startY: 96
                PathAngleArc { centerX: 76; centerY: 96; radiusX: 14; radiusY: 16; startAngle: 0; sweepAngle: 360 }
            }
            ShapePath {
                strokeWidth: 0
                strokeColor: "transparent"
                fillColor: "#2b1d5c"
                startX: 138; startY: 96
                PathAngleArc { centerX: 124; centerY: 96; radiusX: 14; radiusY: 16; startAngle: 0; sweepAngle: 360 }
            }
            ShapePath {
                strokeWidth: 0
                strokeColor: "transparent"
                fillColor: "white"
                startX: 86; startY: 89
                PathAngleArc { centerX: 81; centerY: 89; radiusX: 5; radiusY: 5; startAngle: 0; sweepAngle: 360 }
            }
            ShapePath {
                strokeWidth: 0
                strokeColor: "transparent"
                fillColor: "white"
                startX: 134; startY: 89
                PathAngleArc { centerX: 129; centerY: 89; radiusX: 5; radiusY: 5; startAngle: 0; sweepAngle: 360 }
            }
            ShapePath {
                strokeWidth: 0
                strokeColor: "transparent"
                fillColor: "white"
                startX: 73; startY: 104
                PathAngleArc { centerX: 71; centerY: 104; radiusX: 2.5; radiusY: 2.5; startAngle: 0; sweepAngle: 360 }
            }
            ShapePath {
                strokeWidth: 0
                strokeColor: "transparent"
                fillColor: "white"
                startX: 121; startY: 104
                PathAngleArc { centerX: 119; centerY: 104; radiusX: 2.5; radiusY: 2.5; startAngle: 0; sweepAngle: 360 }
            }

            // Beak: a small rounded diamond, the lower half a shade darker.
            ShapePath {
                strokeColor: theme.pibLine
                strokeWidth: 3
                joinStyle: ShapePath.RoundJoin
                fillColor: theme.pibBeak
                PathSvg { path: "M 88 124 Q 100 114 112 124 Q 100 130 88 124 Z" }
            }
            ShapePath {
                strokeColor: theme.pibLine
                strokeWidth: 3
                joinStyle: ShapePath.RoundJoin
                fillColor: "#e67a1f"
                PathSvg { path: "M 91 126 Q 100 130 109 126 Q 100 138 91 126 Z" }
            }
        }
    }
}
