import QtQuick
import QtQuick.Shapes

// Draws an IOSScrollThumb: a black bar with rounded ends, its length and fade from the thumb.
// originX, originY: where this view's parent lies in the thumb's coordinates (its area's layout).
Item {
    id: root
    property var thumb
    property real originX: 0
    property real originY: 0
    readonly property real barWidth: 5
    readonly property real minLength: 5
    readonly property real len: thumb ? thumb.length : 0
    // Curve points of the ends: (WIDTH / 8, MIN_HEIGHT / 8, WIDTH / 2, MIN_HEIGHT / 2).
    readonly property real hx: barWidth / 8
    readonly property real hy: minLength / 8
    readonly property real mx: barWidth / 2
    readonly property real my: minLength / 2

    x: thumb ? thumb.x - originX : 0
    y: thumb ? thumb.y - originY : 0
    width: barWidth
    height: len
    opacity: thumb ? thumb.opacity : 0
    visible: thumb !== null && thumb !== undefined && opacity > 0
    transform: Rotation { angle: root.thumb ? root.thumb.rotation : 0 }

    Shape {
        anchors.fill: parent
        antialiasing: true
        ShapePath {
            strokeWidth: -1
            fillColor: "black"
            startX: 0
            startY: root.my
            PathQuad { controlX: root.hx; controlY: root.hy; x: root.mx; y: 0 }
            PathQuad { controlX: root.barWidth - root.hx; controlY: root.hy; x: root.barWidth; y: root.my }
            PathLine { x: root.barWidth; y: root.len - root.my }
            PathQuad { controlX: root.barWidth - root.hx; controlY: root.len - root.hy; x: root.mx; y: root.len }
            PathQuad { controlX: root.hx; controlY: root.len - root.hy; x: 0; y: root.len - root.my }
        }
    }
}
