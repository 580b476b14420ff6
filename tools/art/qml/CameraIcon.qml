import QtQuick
import "../../../src/qml"

// A chunky camera: body, top bump, big lens, yellow flash.
// Drawn into data/img/art/ by pib-render-art (tools/art/render_art.cpp); the app shows the pictures.
IconFrame {
    id: icon
    IconPart { d: icon.rr(30, 16, 28, 20, 6) }
    IconPart { d: icon.rr(8, 28, 84, 58, 14) }
    IconPart { d: icon.rr(70, 36, 14, 10, 3); fillColor: "#ffd23c"; strokeWidth: 3 }
    IconPart { d: icon.circle(50, 57, 22); fillColor: "#4fb3ff" }
    IconPart { d: icon.circle(50, 57, 12); fillColor: "#2b1d5c"; strokeWidth: 0 }
    IconPart { d: icon.circle(46, 52, 4); strokeWidth: 0 }
}
