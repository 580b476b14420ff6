import QtQuick
import QtQuick.Shapes
import "qrc:/pib/qml"

// One video of a show: the thumbnail img_holder (the tap target, with a play mark) and the
// description lbl_1 on a card. Hidden whole while its show is closed.
Item {
    id: root
    required property var modelData
    readonly property var entry: modelData

    objectName: "VideoInfo"
    y: entry.y
    width: 600
    height: 210
    visible: entry.visible && !!parent && parent.spanInView(y, height)

    Style { id: theme }

    Rectangle {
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
        x: 10
        y: (root.height - height) / 2
        entry: root.entry
        loaderName: "img_loader_mc"

        // The play mark, once the picture is in.
        Rectangle {
            visible: root.entry.has_picture
            x: parent.width - width - 14
            y: parent.height - height - 14
            width: 52
            height: 52
            radius: 26
            color: "#e6ffffff"
            border.color: theme.sections.video.edge
            border.width: 3
            Shape {
                anchors.fill: parent
                ShapePath {
                    strokeColor: theme.sections.video.edge
                    strokeWidth: 4
                    joinStyle: ShapePath.RoundJoin
                    fillColor: theme.sections.video.face
                    startX: 21; startY: 15
                    PathLine { x: 38; y: 26 }
                    PathLine { x: 21; y: 37 }
                    PathLine { x: 21; y: 15 }
                }
            }
        }

        MouseArea {
            objectName: "touch"
            anchors.fill: parent
            enabled: root.entry.takes_pointer
            // Read as the song's description, without its markup.
            Accessible.role: Accessible.Button
            Accessible.name: root.entry.lbl_1.replace(/<br\s*\/?>/gi, " ").replace(/<[^>]*>/g, "").replace(/&amp;/g, "&")
            Accessible.onPressAction: if (root.entry.takes_pointer) root.entry.tap()
            cursorShape: root.entry.takes_pointer ? Qt.PointingHandCursor : Qt.ArrowCursor
            onClicked: root.entry.tap()
        }
    }

    Text {
        objectName: "lbl_1"
        x: thumb.x + thumb.width + 16
        y: 14
        width: root.width - x - 16
        height: root.height - 28
        text: root.entry.lbl_1
        textFormat: Text.StyledText
        color: theme.ink
        font.pixelSize: 27
        fontSizeMode: Text.Fit
        minimumPixelSize: 16
        wrapMode: Text.Wrap
        verticalAlignment: Text.AlignVCenter
    }
}
