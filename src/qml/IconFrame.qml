import QtQuick
import QtQuick.Shapes

// Base of the pictures: IconPart children draw in a 100 × 100 box that is scaled to fit and
// centred. Paths only (no bordered rectangles), so scaled pictures have no seams.
Item {
    id: root
    default property alias parts: shape.data
    readonly property color ink: "#3a2a7a"
    implicitWidth: 100
    implicitHeight: 100

    // SVG path of a rounded rectangle, and of a circle.
    function rr(x, y, w, h, r) {
        return `M ${x + r} ${y} H ${x + w - r} A ${r} ${r} 0 0 1 ${x + w} ${y + r} V ${y + h - r}`
             + ` A ${r} ${r} 0 0 1 ${x + w - r} ${y + h} H ${x + r} A ${r} ${r} 0 0 1 ${x} ${y + h - r}`
             + ` V ${y + r} A ${r} ${r} 0 0 1 ${x + r} ${y} Z`
    }
    function circle(cx, cy, r) {
        return `M ${cx - r} ${cy} A ${r} ${r} 0 1 0 ${cx + r} ${cy} A ${r} ${r} 0 1 0 ${cx - r} ${cy} Z`
    }

    Item {
        width: 100
        height: 100
        anchors.centerIn: parent
        scale: Math.min(root.width, root.height) / 100

        Shape {
            id: shape
            anchors.fill: parent
            antialiasing: true
        }
    }
}
