import QtQuick
import PibPictures 1.0

// A sticker on offer in the strip: its picture on a cream tile; a tap goes to the screen.
Rectangle {
    id: root
    property var sticker
    property var screen
    property string accessibleName
    objectName: sticker ? sticker.name : "sticker"
    // Pressed, it is placed on the photo as a double tap places it.
    Accessible.role: Accessible.Button
    Accessible.name: accessibleName
    Accessible.onPressAction: {
        if (root.screen && root.sticker) {
            root.screen.sticker_list_clicked(root.sticker.num)
            root.screen.sticker_list_clicked(root.sticker.num)
        }
    }
    radius: 26
    color: "#fffdf5"
    border.color: "#3a2a7a"
    border.width: 4

    FrameView {
        anchors.fill: parent
        anchors.margins: 6
        picture: root.sticker ? root.sticker.picture : undefined
    }

    MouseArea {
        anchors.fill: parent
        onClicked: if (root.screen && root.sticker) root.screen.sticker_list_clicked(root.sticker.num)
    }
}
