import QtQuick

// Builds a box's view the first time the box is shown, and keeps it from then on: a box that is
// never shown costs the screen nothing. BoxLoader { box: screen.msg_box; sourceComponent: ... }
Loader {
    property var box: null
    property bool wanted: false
    anchors.fill: parent
    active: wanted || (!!box && box.shown === true)
    onActiveChanged: if (active) wanted = true
}
