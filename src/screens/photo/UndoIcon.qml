import "qrc:/pib/qml"

// A big arrow curling back: take back the last change.
IconFrame {
    id: icon
    readonly property string curl: "M 34 38 L 60 38 A 22 22 0 0 1 60 82 L 38 82"
    IconPart { d: icon.curl; fillColor: "transparent"; strokeWidth: 18 }
    IconPart { d: icon.curl; fillColor: "transparent"; strokeWidth: 9; strokeColor: "#fffdf5" }
    IconPart { d: "M 38 18 L 12 38 L 38 58 Z"; fillColor: "#fffdf5"; strokeWidth: 5 }
}
