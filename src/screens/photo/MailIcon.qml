import "qrc:/pib/qml"

// An envelope flying off, with speed lines behind it: send the photo by e-mail.
IconFrame {
    id: icon
    IconPart { d: "M 6 42 L 22 42 M 2 56 L 20 56 M 8 70 L 22 70"; fillColor: "transparent"; strokeWidth: 5 }
    IconPart { d: icon.rr(28, 28, 66, 48, 9); fillColor: "#fffdf5" }
    IconPart { d: "M 32 33 L 61 56 L 90 33"; fillColor: "transparent" }
    IconPart { d: "M 32 72 L 52 52 M 90 72 L 70 52"; fillColor: "transparent"; strokeWidth: 4 }
}
