import QtQuick
import QtQuick.Shapes
import "qrc:/pib/qml"

// One video of a show: the thumbnail img_holder (the tap target, with a play mark and, for a
// song that can be kept on the device, its keep mark) and the description lbl_1 on a card. Not
// made while its show is closed.
Item {
    id: root
    required property var modelData
    readonly property var entry: modelData

    objectName: "VideoInfo"
    y: entry.y
    width: 600
    height: 210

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
                    // Closed with Z, not by a line back to the start: the GPU renderer's
                    // triangles of an outline that repeats its first point fill nothing.
                    PathSvg { path: "M 21 15 L 38 26 L 21 37 Z" }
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

        // Keeping the song on the device, over the thumbnail's top right-hand corner.
        Loader {
            objectName: "keep_btn"
            active: root.entry.keep_btn !== null
            x: parent.width - 88 - 2
            y: 2
            sourceComponent: KeepMarkView {
                mark: root.entry.keep_btn
            }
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
        wrapMode: Text.Wrap
        // One size for every description of the list, in both languages: the largest, up to
        // 27, at which all of them fit.
        font.pixelSize: textFit.shared_size(root.entry.size_texts, text, false, 27, 16, width, height, 1000, wrapMode, 1,
                                            true)
        verticalAlignment: Text.AlignVCenter
    }
}
