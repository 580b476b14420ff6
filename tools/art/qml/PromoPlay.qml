import QtQuick
import QtQuick.Shapes
import "../../../src/qml"

// The promo play button's mark: a rounded triangle in a 56 × 56 box, drawn over the button's
// white disc. Drawn into data/img/art/ by pib-render-art; the app shows the pictures.
Item {
    id: mark
    implicitWidth: 56
    implicitHeight: 56

    Style { id: theme }

    Shape {
        width: 56
        height: 56
        scale: Math.min(mark.width, mark.height) / 56
        anchors.centerIn: parent
        ShapePath {
            strokeColor: theme.sections.plain.face
            strokeWidth: 4
            joinStyle: ShapePath.RoundJoin
            fillColor: theme.sections.plain.face
            startX: 21; startY: 15
            PathLine { x: 43; y: 28 }
            PathLine { x: 21; y: 41 }
            PathLine { x: 21; y: 15 }
        }
    }
}
