import QtQuick
import QtQuick.Shapes
import "../../../src/qml"

// The promo carousel's step hint: a chevron pointing to the next slide, in a 64 × 64 box (the
// app turns it for the previous one). Drawn into data/img/art/ by pib-render-art; the app shows
// the pictures over its own round button.
Item {
    id: mark
    implicitWidth: 64
    implicitHeight: 64

    Style { id: theme }

    Shape {
        width: 64
        height: 64
        scale: Math.min(mark.width, mark.height) / 64
        anchors.centerIn: parent
        ShapePath {
            strokeColor: theme.ink
            strokeWidth: 7
            capStyle: ShapePath.RoundCap
            joinStyle: ShapePath.RoundJoin
            fillColor: "transparent"
            startX: 27; startY: 19
            PathLine { x: 40; y: 32 }
            PathLine { x: 27; y: 45 }
        }
    }
}
