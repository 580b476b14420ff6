import QtQuick
import QtQuick.Shapes

// A LoadingSpin drawn as a round arrow, turned by the object's rotation, around a face that
// stays upright. Leaving the display (hidden or destroyed) stops the spin.
Item {
    id: root
    property var spin
    implicitWidth: 120
    implicitHeight: 120

    onVisibleChanged: if (!visible && spin) spin.removed()
    Component.onDestruction: if (spin) spin.removed()

    Item {
        id: arrow
        objectName: "arrow"
        anchors.fill: parent
        rotation: root.spin ? root.spin.rotation : 0

        readonly property real thickness: width * 0.13
        readonly property real r: width / 2 - thickness * 1.2
        readonly property real cx: width / 2
        readonly property real cy: height / 2
        // Clockwise from 3 o'clock to 12 o'clock, the head pointing on round.
        readonly property real sweep: 270
        readonly property real a: sweep * Math.PI / 180
        readonly property real ex: cx + r * Math.cos(a)
        readonly property real ey: cy + r * Math.sin(a)
        readonly property real tx: -Math.sin(a)
        readonly property real ty: Math.cos(a)
        readonly property real nx: Math.cos(a)
        readonly property real ny: Math.sin(a)
        readonly property real head: thickness * 1.15

        Shape {
            anchors.fill: parent
            antialiasing: true

            ShapePath {
                strokeColor: "#ffe2c2"
                strokeWidth: arrow.thickness
                fillColor: "transparent"
                PathAngleArc {
                    centerX: arrow.cx
                    centerY: arrow.cy
                    radiusX: arrow.r
                    radiusY: arrow.r
                    startAngle: 0
                    sweepAngle: 360
                }
            }

            ShapePath {
                strokeColor: "#ff9a3c"
                strokeWidth: arrow.thickness
                fillColor: "transparent"
                capStyle: ShapePath.RoundCap
                PathAngleArc {
                    centerX: arrow.cx
                    centerY: arrow.cy
                    radiusX: arrow.r
                    radiusY: arrow.r
                    startAngle: 0
                    sweepAngle: arrow.sweep
                }
            }

            ShapePath {
                strokeColor: "#ff9a3c"
                strokeWidth: arrow.thickness * 0.35
                joinStyle: ShapePath.RoundJoin
                fillColor: "#ff9a3c"
                // Closed with Z, not by a line back to the start: the GPU renderer's triangles of
                // an outline that repeats its first point fill nothing.
                PathSvg {
                    path: "M %1 %2 L %3 %4 L %5 %6 Z"
                        .arg(arrow.ex + arrow.nx * arrow.head).arg(arrow.ey + arrow.ny * arrow.head)
                        .arg(arrow.ex + arrow.tx * arrow.head * 1.2).arg(arrow.ey + arrow.ty * arrow.head * 1.2)
                        .arg(arrow.ex - arrow.nx * arrow.head).arg(arrow.ey - arrow.ny * arrow.head)
                }
            }
        }
    }

    Rectangle {
        width: root.width * 0.08
        height: root.width * 0.112
        radius: root.width * 0.04
        color: "#3a2a7a"
        x: root.width * (0.46 + -1 * 0.09)
        y: root.height * 0.5 - root.width * 0.078
    }
    Rectangle {
        width: root.width * 0.08
        height: root.width * 0.112
        radius: root.width * 0.04
        color: "#3a2a7a"
        x: root.width * (0.46 + 1 * 0.09)
        y: root.height * 0.5 - root.width * 0.078
    }
    Rectangle {
        width: root.width * 0.16
        height: width / 2
        x: (root.width - width) / 2
        y: root.height / 2 + root.height * 0.05
        radius: height / 2
        color: "#ff6f91"
    }
}
