import QtQuick
import "../../../src/qml"

// An open picture book: two curved pages on a coloured cover, a star and lines of words.
// Drawn into data/img/art/ by pib-render-art (tools/art/render_art.cpp); the app shows the pictures.
IconFrame {
    id: icon
    IconPart { d: "M 4 30 L 4 86 L 50 92 L 96 86 L 96 30 Z"; fillColor: "#ff9a3c" }
    IconPart { d: "M 50 26 C 38 16 22 14 10 18 L 10 80 C 24 76 38 78 50 86 Z" }
    IconPart { d: "M 50 26 C 62 16 78 14 90 18 L 90 80 C 76 76 62 78 50 86 Z" }
    IconPart {
        d: "M 60 44 Q 70 40 80 42 M 60 56 Q 70 52 80 54 M 60 68 Q 70 64 80 66"
        fillColor: "transparent"
        strokeColor: "#a97cf2"
        strokeWidth: 4
    }
    IconPart {
        d: "M 30 32 L 34 44 L 46 44 L 36 51 L 40 63 L 30 56 L 20 63 L 24 51 L 14 44 L 26 44 Z"
        fillColor: "#ffd23c"
        strokeWidth: 2
    }
}
