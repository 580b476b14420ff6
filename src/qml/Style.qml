import QtQuick

// The app's shared look: colours, sizes and the touch-target minimum. A view makes one with
// `Style { id: theme }` (not "style": Text has a property of that name) and reads from it, so every screen draws with the same palette.
QtObject {
    // Text and outlines.
    readonly property color ink: "#3a2a7a"
    readonly property color paper: "#fffdf5"
    readonly property color shadow: "#33203a6b"

    // Pib.
    readonly property color pibBody: "#c4e63c"
    readonly property color pibShade: "#93c22a"
    readonly property color pibBelly: "#f3fbb4"
    readonly property color pibBeak: "#ff9a3c"
    readonly property color pibLine: "#4d6b12"
    readonly property color cheek: "#ff8fab"

    // One colour per section, with the darker edge under it.
    readonly property var sections: ({
        photo: { face: "#ff6f91", edge: "#cf4569" },
        video: { face: "#4fb3ff", edge: "#2a84cc" },
        game:  { face: "#5cc96b", edge: "#2f9a45" },
        story: { face: "#a97cf2", edge: "#7a4fc9" },
        plain: { face: "#ff9a3c", edge: "#d9731a" }
    })

    readonly property int touchMin: 88
    readonly property int radius: 28
    readonly property int edgeDepth: 8
    readonly property int labelPixelSize: 30
    readonly property int captionPixelSize: 30
}
