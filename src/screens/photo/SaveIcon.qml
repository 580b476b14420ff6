import "qrc:/pib/qml"

// A picture of hills under the sun, with a green arrow going down into it: keep the photo.
IconFrame {
    id: icon
    IconPart { d: icon.rr(8, 22, 70, 60, 10); fillColor: "#cdeeff" }
    IconPart { d: "M 12 74 L 32 50 L 46 64 L 56 54 L 74 74 Z"; fillColor: "#5cc96b"; strokeWidth: 4 }
    IconPart { d: icon.circle(58, 38, 7); fillColor: "#ffd84a"; strokeWidth: 4 }
    IconPart { d: icon.circle(76, 72, 20); fillColor: "#2f9a45" }
    IconPart { d: "M 76 60 L 76 82 M 66 73 L 76 83 L 86 73"; fillColor: "transparent"; strokeColor: "#fffdf5"; strokeWidth: 6 }
}
