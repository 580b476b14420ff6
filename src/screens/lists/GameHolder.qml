import QtQuick
import "qrc:/pib/controls"
import "qrc:/pib/qml"

// A game: its title bar game_title over its own parts (the holder is its only entry): the
// backdrop lbl_bg, the picture img_holder, the description lbl_1 and below it download_btn
// (Play or Download). The parts hide while the holder is closed. A longer description makes
// the card taller: its height with the texts filled in (ownHeight) is what the list measures
// for the holder's own_height and stacks the list by (GameListView).
ListHolderItem {
    id: root
    readonly property var entry: holder.entries[0]
    readonly property real margin: 8
    readonly property real ownHeight: Math.max(thumb.y + thumb.height, button.y + button.height + 10) + margin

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
        height: root.ownHeight - root.margin - y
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

    // As tall as its text needs (at least 100); the button follows below it.
    Text {
        id: description
        objectName: "lbl_1"
        visible: root.entry.parts_visible
        x: thumb.x + thumb.width + 16
        y: 92
        width: root.width - x - 16
        height: Math.max(100, implicitHeight)
        text: root.entry.lbl_1
        textFormat: Text.StyledText
        color: theme.ink
        font.pixelSize: 26
        wrapMode: Text.Wrap
        verticalAlignment: Text.AlignVCenter
    }

    BasicButtonView {
        id: button
        objectName: "download_btn"
        visible: root.entry.parts_visible
        enabled: root.entry.takes_pointer
        x: thumb.x + thumb.width + 26
        y: description.y + description.height + 6
        width: root.width - x - 22
        height: 84
        fontPixelSize: 32
        button: root.entry.download_btn
    }
}
