import QtQuick

// Base of the holder delegates: placed at its holder's y and as tall as its real_height. The
// list makes it while the holder reaches into the window; windowTop and windowHeight give that
// window in the holder's own coordinates, for its entries.
Item {
    id: root
    required property var modelData
    readonly property var holder: modelData
    readonly property real windowTop: parent && parent.viewTop !== undefined ? parent.viewTop - y : 0
    readonly property real windowHeight: parent && parent.viewHeight !== undefined ? parent.viewHeight : 0
    readonly property int stacking: parent && parent.stacking !== undefined ? parent.stacking : 0

    y: holder.y
    width: 600
    height: holder.real_height
}
