import QtQuick

// The keyboard's focus on a control: a ring in the app's ink round its parent (and round the
// darker edge under it, bottomDepth deep), clear of the face so the face's own frames show.
Rectangle {
    property real bottomDepth: 0
    property real faceRadius: Math.min(parent.width, parent.height) / 2
    property real gap: 7
    objectName: "focus_ring"
    x: -gap
    y: -gap
    width: parent.width + 2 * gap
    height: parent.height + bottomDepth + 2 * gap
    radius: faceRadius + gap
    color: "transparent"
    border.color: "#3a2a7a"
    border.width: 5
}
