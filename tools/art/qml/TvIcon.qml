import QtQuick
import "../../../src/qml"

// A round television with antennae and a big play triangle on its screen.
// Drawn into data/img/art/ by pib-render-art (tools/art/render_art.cpp); the app shows the pictures.
IconFrame {
    id: icon
    IconPart { d: "M 50 26 L 34 8 M 50 26 L 66 8"; fillColor: "transparent" }
    IconPart { d: icon.circle(34, 8, 5); fillColor: "#ff6f91"; strokeWidth: 3 }
    IconPart { d: icon.circle(66, 8, 5); fillColor: "#ffd23c"; strokeWidth: 3 }
    IconPart { d: icon.rr(22, 82, 12, 12, 4); fillColor: icon.ink; strokeWidth: 0 }
    IconPart { d: icon.rr(66, 82, 12, 12, 4); fillColor: icon.ink; strokeWidth: 0 }
    IconPart { d: icon.rr(6, 24, 88, 64, 16) }
    IconPart { d: icon.rr(16, 33, 68, 46, 10); fillColor: "#2b1d5c"; strokeWidth: 0 }
    IconPart { d: "M 42 43 L 62 56 L 42 69 Z"; fillColor: "#ffd23c"; strokeColor: "#ffd23c"; strokeWidth: 4 }
}
