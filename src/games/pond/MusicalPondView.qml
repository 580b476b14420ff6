import QtQuick

// The pond: three frogs on lily pads and the duck on the water; a tap wakes an animal to sing
// its part of the tune, another sends it back to sleep.
Item {
    id: root
    property var game
    // The app's language, given by the host: the controls are named in it.
    property string language
    readonly property url art: game ? game.art : ""
    readonly property real detail: Math.max(1, Window.height / 640)
    width: 960
    height: 640

    Image {
        anchors.fill: parent
        source: root.art + "pond.svg"
        sourceSize: Qt.size(960 * root.detail, 640 * root.detail)
    }

    SoundButtonView {
        x: 395
        y: 200
        btn: root.game ? root.game.buttons[3] : null
        accessibleName: root.game ? root.game.control_name("btn_duck", root.language) : ""
        animal: "duck"
        frog: false
        art: root.art
        detail: root.detail
    }
    SoundButtonView {
        x: 110
        y: 330
        btn: root.game ? root.game.buttons[0] : null
        accessibleName: root.game ? root.game.control_name("btn_frog1", root.language) : ""
        animal: "frog1"
        art: root.art
        detail: root.detail
    }
    SoundButtonView {
        x: 660
        y: 330
        btn: root.game ? root.game.buttons[2] : null
        accessibleName: root.game ? root.game.control_name("btn_frog3", root.language) : ""
        animal: "frog3"
        art: root.art
        detail: root.detail
    }
    SoundButtonView {
        x: 385
        y: 420
        btn: root.game ? root.game.buttons[1] : null
        accessibleName: root.game ? root.game.control_name("btn_frog2", root.language) : ""
        animal: "frog2"
        art: root.art
        detail: root.detail
    }
}
