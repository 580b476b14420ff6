import QtQuick
import "qrc:/pib/qml"

// The drum kit on a stage, Pib behind it. One touch area over the whole kit tells the game
// where every finger starts and ends: on the drum whose target is under it, the front one
// first. Each finger is a touch of its own while the app's touch input is separate touch
// points (the kit asks for that); with the default input only one finger plays.
Item {
    id: root
    property var game
    // The app's language, given by the host: the controls are named in it.
    property string language
    readonly property url art: game ? game.art : ""
    readonly property real detail: Math.max(1, Window.height / 640)
    readonly property bool touchPoints: typeof stage !== "undefined" && stage.touch_points
    width: 960
    height: 640

    // Drum 1 first: its picture, its box, how it moves when hit.
    readonly property var places: [
        { picture: "snare.svg", x: 60, y: 360, w: 240, h: 150, kind: "skin" },
        { picture: "smalltom.svg", x: 255, y: 215, w: 190, h: 150, kind: "skin" },
        { picture: "medtom.svg", x: 515, y: 205, w: 210, h: 160, kind: "skin" },
        { picture: "floortom.svg", x: 700, y: 360, w: 250, h: 240, kind: "skin" },
        { picture: "kick.svg", x: 330, y: 320, w: 300, h: 300, kind: "kick" },
        { picture: "cymbal.svg", x: 650, y: 95, w: 280, h: 86, kind: "cymbal" }
    ]
    // Back to front.
    readonly property var order: [6, 2, 3, 5, 1, 4]
    readonly property var notes: ["note_pink.svg", "note_blue.svg", "note_yellow.svg"]

    function drum(number) {
        for (let i = 0; i < kit.children.length; ++i)
            if (kit.children[i].model && kit.children[i].model.number === number)
                return kit.children[i]
        return null
    }
    // The drum whose target is under (x, y) of the kit, the front one first; 0 for none. The
    // targets fill their drums' boxes (the cymbal's reaches a little beyond its thin disc).
    function drum_at(x, y) {
        for (let i = order.length - 1; i >= 0; --i) {
            const p = places[order[i] - 1]
            const m = p.kind === "cymbal" ? 20 : 0
            if (x >= p.x - m && x < p.x + p.w + m && y >= p.y - m && y < p.y + p.h + m)
                return order[i]
        }
        return 0
    }

    Image {
        anchors.fill: parent
        source: root.art + "stage.svg"
        sourceSize: Qt.size(960 * root.detail, 640 * root.detail)
    }

    // Pib on the drum stool, bouncing with the kick.
    Pib {
        readonly property var kick: root.drum(5)
        x: 370
        y: 78 - 16 * (kick ? kick.energy : 0)
        width: 220
        height: 220
        layer.enabled: true
    }

    Item {
        id: kit
        objectName: "drum_kit"
        anchors.fill: parent
        Repeater {
            model: root.order
            delegate: DrumView {
                required property int modelData
                required property int index
                model: root.game ? root.game.drum_kit[modelData - 1] : null
                place: root.places[modelData - 1]
                art: root.art
                detail: root.detail
                note: root.art + root.notes[modelData % root.notes.length]
                Accessible.role: Accessible.Button
                Accessible.name: root.game ? root.game.control_name("drum_" + modelData, root.language) : ""
                Accessible.onPressAction: {
                    root.game.touch_begin(modelData)
                    root.game.touch_end(modelData)
                }
            }
        }
    }

    MultiPointTouchArea {
        objectName: "kit_touch"
        anchors.fill: parent
        // It finds the drum under each finger; the drums are the named controls.
        Accessible.ignored: true
        maximumTouchPoints: root.touchPoints ? 10 : 1
        // pointId → the drum its touch started on
        property var held: ({})
        onPressed: (points) => {
            for (const p of points) {
                const n = root.drum_at(p.x, p.y)
                if (n > 0) {
                    held[p.pointId] = n
                    root.game.touch_begin(n)
                }
            }
        }
        function end(points) {
            for (const p of points) {
                const n = held[p.pointId]
                if (n !== undefined) {
                    delete held[p.pointId]
                    root.game.touch_end(n)
                }
            }
        }
        onReleased: (points) => end(points)
        onCanceled: (points) => end(points)
    }
}
