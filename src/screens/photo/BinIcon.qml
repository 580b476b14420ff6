import "qrc:/pib/qml"

// A friendly bin with its lid lifted: drop a sticker here to throw it away.
IconFrame {
    id: icon
    IconPart { d: "M 22 36 L 78 36 L 71 92 L 29 92 Z"; fillColor: "#5cc96b" }
    IconPart { d: "M 38 48 L 39 82"; fillColor: "transparent"; strokeWidth: 4 }
    IconPart { d: "M 62 48 L 61 82"; fillColor: "transparent"; strokeWidth: 4 }
    IconPart { d: icon.circle(44, 58, 4); fillColor: "#3a2a7a"; strokeWidth: 0 }
    IconPart { d: icon.circle(56, 58, 4); fillColor: "#3a2a7a"; strokeWidth: 0 }
    IconPart { d: "M 43 68 Q 50 75 57 68"; fillColor: "transparent"; strokeWidth: 4 }
    IconPart { d: "M 16 26 L 82 18 L 84 30 L 18 38 Z"; fillColor: "#2f9a45" }
    IconPart { d: icon.rr(40, 12, 20, 10, 4); fillColor: "#2f9a45"; strokeWidth: 4 }
}
