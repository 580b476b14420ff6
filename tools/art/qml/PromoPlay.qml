import QtQuick
import QtQuick.Shapes

// The promo play button's mark: a rounded triangle in a 56 × 56 box, drawn over the button's
// white disc. Drawn into data/img/art/ by pib-render-art; the app shows the pictures.
Item {
    id: mark
    implicitWidth: 56
    implicitHeight: 56
    Shape {
        width: 56
        height: 56
        scale: Math.min(mark.width, mark.height) / 56
        anchors.centerIn: parent
        ShapePath {
            strokeColor: "#ff9a3c"
            strokeWidth: 4
            joinStyle: ShapePath.RoundJoin
            fillColor: "#ff9a3c"
            startX: 21; startY: 15
            PathLine { x: 43; y: 28 }
            PathLine { x: 21; y: 41 }
            PathLine { x: 21; y: 15 }
        }
    }
}
