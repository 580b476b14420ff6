import "qrc:/pib/qml"

// A fingertip tapping twice: two rings round the spot it touches.
IconFrame {
    id: icon
    IconPart { d: icon.circle(40, 38, 30); fillColor: "transparent"; strokeWidth: 4; strokeColor: "#ff7eb6" }
    IconPart { d: icon.circle(40, 38, 18); fillColor: "transparent"; strokeWidth: 4; strokeColor: "#ff7eb6" }
    IconPart { d: "M 34 38 C 34 30 46 30 46 38 L 46 58 L 58 56 C 68 56 74 62 72 72 L 68 92 L 38 92 L 26 70 C 22 64 28 58 34 62 Z"; fillColor: "#ffd9b8" }
}
