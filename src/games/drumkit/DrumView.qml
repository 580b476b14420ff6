import QtQuick

// One drum: its picture (`drum`, holding the touch `target`) drawn at its clip's frame. At
// rest at frame 1; through the hit animation the skin gives and springs back (the kick's head
// pulses, the cymbal rocks), a bang flashes behind it and a note rises from it.
Item {
    id: root
    property var model
    property var place
    property url art
    property real detail: 1
    property url note
    objectName: model ? "drum_" + model.number : ""
    x: place.x
    y: place.y
    width: place.w
    height: place.h

    readonly property int frame: model ? model.clip.frame : 1
    readonly property bool hit: frame >= 2
    // How far the hit animation has come, 0 at the frame labelled "hit" to 1 at the last.
    readonly property real t: hit ? (frame - 2) / 17 : 1
    readonly property real wobble: hit ? Math.sin(t * Math.PI * 3) * (1 - t) : 0
    readonly property real energy: hit ? 1 - t : 0
    readonly property alias target: target

    Image {
        objectName: "bang"
        visible: root.hit && root.t < 0.4
        // Around the kick's face; above the others' skins.
        readonly property real size: root.place.kind === "kick" ? root.width * (1.15 + 0.5 * root.t)
                                                               : Math.max(root.width, 160) * (0.8 + 0.8 * root.t)
        x: (root.width - size) / 2
        y: (root.place.kind === "kick" ? root.height / 2 : 30) - size / 2
        width: size
        height: size
        source: root.art + "burst.svg"
        sourceSize: Qt.size(220 * root.detail, 220 * root.detail)
    }

    Image {
        id: drum
        objectName: "drum"
        anchors.fill: parent
        source: root.art + root.place.picture
        sourceSize: Qt.size(root.width * root.detail, root.height * root.detail)
        transform: [
            Scale {
                origin.x: drum.width / 2
                origin.y: root.place.kind === "skin" ? drum.height : drum.height / 2
                xScale: root.place.kind === "cymbal" ? 1 : 1 + 0.05 * root.wobble
                yScale: root.place.kind === "cymbal" ? 1 : 1 - (root.place.kind === "kick" ? -0.05 : 0.09) * root.wobble
            },
            Rotation {
                origin.x: drum.width / 2
                origin.y: drum.height / 2
                angle: root.place.kind === "cymbal" ? 14 * root.wobble : 0
            }
        ]

        // The area that takes the touch; it carries its drum's number.
        Item {
            id: target
            objectName: "target"
            property int number: root.model ? root.model.number : 0
            anchors.fill: parent
            anchors.margins: root.place.kind === "cymbal" ? -20 : 0
        }
    }

    Image {
        objectName: "note"
        visible: root.hit
        width: 54
        height: 63
        x: root.width / 2 + 20 + 30 * Math.sin(root.t * Math.PI * 2)
        y: (root.place.kind === "kick" ? 10 : -30) - 150 * root.t
        rotation: -15 + 30 * root.t
        opacity: Math.min(1, 3 * (1 - root.t))
        source: root.note
        sourceSize: Qt.size(72 * root.detail, 84 * root.detail)
    }
}
