import "qrc:/pib/qml"

// An envelope carrying a heart.
IconFrame {
    id: icon
    IconPart { d: icon.rr(10, 32, 80, 54, 10); fillColor: "#fffdf5" }
    IconPart { d: "M 14 38 L 50 64 L 86 38"; fillColor: "transparent" }
    IconPart {
        d: "M 68 30 C 60 22 60 10 70 10 C 75 10 78 14 78 17 C 78 14 81 10 86 10 C 96 10 96 22 88 30 L 78 40 Z"
        fillColor: "#ff7eb6"
        strokeWidth: 4
    }
}
