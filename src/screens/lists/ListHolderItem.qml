import QtQuick

// Base of the holder delegates: placed at its holder's y, as tall as its real_height, and drawn
// only while it reaches into the list's window (the container's viewTop..viewBottom). Its
// entries test inView() for themselves.
Item {
    id: root
    required property var modelData
    readonly property var holder: modelData
    // Drawing below real_height (entries reach into PADDING).
    readonly property real overhang: 150
    readonly property bool inView: parent ? y + height + overhang > parent.viewTop && y < parent.viewBottom : true

    y: holder.y
    width: 600
    height: holder.real_height
    visible: inView

    // Whether the span top..top + h of this holder is in the window.
    function spanInView(top, h) {
        return inView && parent && y + top + h > parent.viewTop && y + top < parent.viewBottom
    }
}
