import "qrc:/pib/qml"

// A smiling star sticker with its corner peeling up.
IconFrame {
    id: icon
    function star(cx, cy, r, ri) {
        let d = ""
        for (let i = 0; i < 10; ++i) {
            const a = (-90 + i * 36) * Math.PI / 180
            const rr = i % 2 === 0 ? r : ri
            d += (i === 0 ? "M " : " L ") + (cx + Math.cos(a) * rr) + " " + (cy + Math.sin(a) * rr)
        }
        return d + " Z"
    }
    IconPart { d: icon.star(50, 54, 44, 21); fillColor: "#ffd84a" }
    IconPart { d: "M 62 84 L 76 86 L 70 74 Z"; fillColor: "#fffdf5"; strokeWidth: 4 }
    IconPart { d: icon.circle(41, 52, 4); fillColor: "#3a2a7a"; strokeWidth: 0 }
    IconPart { d: icon.circle(59, 52, 4); fillColor: "#3a2a7a"; strokeWidth: 0 }
    IconPart { d: "M 40 63 Q 50 72 60 63"; fillColor: "transparent"; strokeWidth: 4 }
}
