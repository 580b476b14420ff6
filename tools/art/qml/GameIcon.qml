import QtQuick
import "../../../src/qml"

// A game pad: rounded body with handles, a cross on the left, two round buttons on the right.
// Drawn into data/img/art/ by pib-render-art (tools/art/render_art.cpp); the app shows the pictures.
IconFrame {
    id: icon
    IconPart { d: "M 26 28 L 74 28 C 90 28 97 44 97 60 C 97 78 90 86 82 86 C 74 86 70 76 64 70 L 36 70 C 30 76 26 86 18 86 C 10 86 3 78 3 60 C 3 44 10 28 26 28 Z" }
    IconPart { d: icon.rr(16, 45, 26, 10, 3); fillColor: icon.ink; strokeWidth: 0 }
    IconPart { d: icon.rr(24, 37, 10, 26, 3); fillColor: icon.ink; strokeWidth: 0 }
    IconPart { d: icon.circle(69, 45, 7); fillColor: "#ff6f91"; strokeWidth: 3 }
    IconPart { d: icon.circle(81, 57, 7); fillColor: "#ffd23c"; strokeWidth: 3 }
}
