import "qrc:/pib/qml"

// Two arrows chasing round: turn the picture the other way up.
IconFrame {
    id: icon
    readonly property string upper: "M 22 46 A 29 29 0 0 1 72 28"
    readonly property string lower: "M 78 54 A 29 29 0 0 1 28 72"
    IconPart { d: icon.upper; fillColor: "transparent"; strokeWidth: 17 }
    IconPart { d: icon.upper; fillColor: "transparent"; strokeWidth: 8; strokeColor: "#fffdf5" }
    IconPart { d: "M 60 18 L 84 24 L 74 46 Z"; fillColor: "#fffdf5"; strokeWidth: 4 }
    IconPart { d: icon.lower; fillColor: "transparent"; strokeWidth: 17 }
    IconPart { d: icon.lower; fillColor: "transparent"; strokeWidth: 8; strokeColor: "#fffdf5" }
    IconPart { d: "M 40 82 L 16 76 L 26 54 Z"; fillColor: "#fffdf5"; strokeWidth: 4 }
}
