import QtQuick

// Builds a box's view the first time the box is shown, and keeps it from then on: a box that is
// never shown costs the screen nothing. BoxLoader { box: screen.msg_box; sourceComponent: ... }
Loader {
    property var box: null
    readonly property bool boxShown: !!box && box.shown === true
    anchors.fill: parent
    active: false
    // Latched from the box's first showing, not bound to it, so hiding the box keeps the view.
    onBoxShownChanged: if (boxShown) active = true
    Component.onCompleted: if (boxShown) active = true
}
