import "qrc:/pib/qml"

// A camera with two arrows in its lens: the other camera.
IconFrame {
    id: icon
    IconPart { d: icon.rr(30, 14, 28, 20, 6) }
    IconPart { d: icon.rr(6, 26, 88, 62, 14) }
    IconPart { d: icon.circle(50, 57, 24); fillColor: "#4fb3ff" }
    IconPart { d: "M 34 52 A 16 16 0 0 1 62 46"; fillColor: "transparent"; strokeWidth: 5; strokeColor: "#fffdf5" }
    IconPart { d: "M 58 38 L 68 47 L 57 52 Z"; fillColor: "#fffdf5"; strokeWidth: 0 }
    IconPart { d: "M 66 62 A 16 16 0 0 1 38 68"; fillColor: "transparent"; strokeWidth: 5; strokeColor: "#fffdf5" }
    IconPart { d: "M 42 76 L 32 67 L 43 62 Z"; fillColor: "#fffdf5"; strokeWidth: 0 }
}
