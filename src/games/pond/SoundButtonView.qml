import QtQuick

// One animal of the pond, drawn from its sound button: asleep while its loop is silent; awake
// and singing while it is audible, moving with its `character` animation (a frog hops on its
// lily pad twice a second, the duck bobs and rocks), notes rising. Brighter under the pointer.
Item {
    id: root
    property var btn
    property string accessibleName
    property string animal
    property bool frog: true
    property url art
    property real detail: 1
    objectName: btn ? btn.name : ""
    width: 210
    height: 170

    readonly property bool singing: btn ? !btn.muted : false
    // 0 to 1 through the character's animation.
    readonly property real phase: btn ? (btn.character.frame - 1) / btn.character_frames : 0
    readonly property real hop: frog && singing ? Math.abs(Math.sin(phase * 2 * Math.PI)) : 0
    readonly property bool over: btn ? btn.frame === 2 : false

    // A switch: on while the animal sings.
    Accessible.role: Accessible.Button
    Accessible.name: accessibleName
    Accessible.checkable: true
    Accessible.checked: singing
    Accessible.onPressAction: if (root.btn && !root.btn.dis) root.btn.release()
    Accessible.onToggleAction: if (root.btn && !root.btn.dis) root.btn.release()

    // The glow under a button the pointer is over.
    Rectangle {
        x: -15
        y: parent.height * 0.3
        width: parent.width + 30
        height: parent.height * 0.7
        radius: height / 2
        color: "#fffdf5"
        opacity: root.over ? 0.45 : 0
    }
    Image {
        visible: root.frog
        x: (root.width - 240) / 2
        y: root.height - 70
        width: 240
        height: 100
        source: root.art + "lilypad.svg"
        sourceSize: Qt.size(240 * root.detail, 100 * root.detail)
    }
    Image {
        objectName: "character"
        readonly property string face: !root.singing ? "sleep" : (root.frog ? (root.hop > 0.5 ? "sing" : "awake")
                                                                              : (root.phase < 0.5 ? "sing" : "awake"))
        x: (root.width - width) / 2
        y: (root.frog ? -10 - 36 * root.hop : 6 * Math.sin(root.phase * 2 * Math.PI))
        width: root.frog ? 200 : 210
        height: 170
        rotation: !root.frog && root.singing ? 6 * Math.sin(root.phase * 2 * Math.PI) : 0
        scale: root.over ? 1.06 : 1
        source: root.art + root.animal + "_" + face + ".svg"
        sourceSize: Qt.size(width * root.detail, height * root.detail)
    }
    Image {
        objectName: "notes"
        visible: root.singing
        x: root.width - 60 + 16 * Math.sin(root.phase * 4 * Math.PI)
        y: -40 - 90 * root.phase
        width: 69
        height: 64
        opacity: Math.min(1, 3 * (1 - root.phase))
        source: root.art + "notes.svg"
        sourceSize: Qt.size(92 * root.detail, 86 * root.detail)
    }

    MouseArea {
        objectName: "area"
        anchors.fill: parent
        enabled: root.btn ? !root.btn.dis : false
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onEntered: root.btn.pointer_over()
        onExited: root.btn.pointer_out()
        onReleased: (mouse) => {
            if (contains(Qt.point(mouse.x, mouse.y)))
                root.btn.release()
        }
    }
}
