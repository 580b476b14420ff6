import QtQuick
import "qrc:/pib/controls"
import "qrc:/pib/qml"

// One e-book of a category: the backdrop lbl_bg, the cover img_holder with its spinner
// loader_mc, the description lbl_1 and download_btn. Not made while the category is closed.
Item {
    id: root
    required property var modelData
    readonly property var entry: modelData

    objectName: "StoryInfo"
    y: entry.y
    width: 600
    height: 276

    Style { id: theme }

    Rectangle {
        objectName: "lbl_bg"
        visible: root.entry.parts_visible
        width: root.width
        height: root.height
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
        y: (root.height - height) / 2
        entry: root.entry
        loaderName: "loader_mc"
    }

    Text {
        objectName: "lbl_1"
        visible: root.entry.parts_visible
        x: thumb.x + thumb.width + 16
        y: 14
        width: root.width - x - 16
        height: 150
        text: root.entry.lbl_1
        textFormat: Text.StyledText
        color: theme.ink
        wrapMode: Text.Wrap
        // One size for every description of the list, in both languages: the largest, up to
        // 26, at which all of them fit.
        font.pixelSize: textFit.shared_size(root.entry.size_texts, text, false, 26, 15, width, height, 1000, wrapMode, 1,
                                            true)
        verticalAlignment: Text.AlignVCenter
    }

    BasicButtonView {
        objectName: "download_btn"
        visible: root.entry.parts_visible
        enabled: root.entry.takes_pointer
        x: thumb.x + thumb.width + 26
        y: 176
        width: root.width - x - 22
        height: 84
        fontPixelSize: 32
        button: root.entry.download_btn
    }
}
