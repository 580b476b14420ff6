import QtQuick
import "qrc:/pib/controls"
import "qrc:/pib/qml"

// A game: its title bar game_title over its own parts (the holder is its only entry): the
// backdrop lbl_bg, the picture img_holder, the description lbl_1 and download_btn (Play or
// Download). The parts hide while the holder is closed.
ListHolderItem {
    id: root
    readonly property var entry: holder.entries[0]

    objectName: "GameHolder"

    Style { id: theme }

    ListTitleBar {
        objectName: "game_title"
        title: root.holder.title
        face: theme.sections.game.face
        edge: theme.sections.game.edge
    }

    Rectangle {
        objectName: "lbl_bg"
        visible: root.entry.parts_visible
        y: 80
        width: root.width
        height: 212
        radius: 28
        color: theme.paper
        border.color: "white"
        border.width: 4
    }

    ListThumb {
        id: thumb
        objectName: "img_holder"
        visible: root.entry.parts_visible
        x: 8
        y: 88
        entry: root.entry
    }

    Text {
        objectName: "lbl_1"
        visible: root.entry.parts_visible
        x: thumb.x + thumb.width + 16
        y: 92
        width: root.width - x - 16
        height: 100
        text: root.entry.lbl_1
        textFormat: Text.StyledText
        color: theme.ink
        font.pixelSize: 26
        fontSizeMode: Text.Fit
        minimumPixelSize: 15
        wrapMode: Text.Wrap
        verticalAlignment: Text.AlignVCenter
    }

    BasicButtonView {
        objectName: "download_btn"
        visible: root.entry.parts_visible
        enabled: root.entry.takes_pointer
        x: thumb.x + thumb.width + 26
        y: 198
        width: root.width - x - 22
        height: 84
        fontPixelSize: 32
        button: root.entry.download_btn
    }
}
