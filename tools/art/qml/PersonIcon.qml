import QtQuick
import "../../../src/qml"

// A grown-up's sign-in picture: a head and shoulders.
// Drawn into data/img/art/ by pib-render-art (tools/art/render_art.cpp); the app shows the pictures.
IconFrame {
    id: icon
    IconPart { d: "M 14 90 C 14 66 30 58 50 58 C 70 58 86 66 86 90 Z" }
    IconPart { d: icon.circle(50, 30, 20) }
}
