import QtQuick
import QtQuick.Shapes

// A LanguageBox: a talking bubble over the two language buttons. The owner removes the view
// when the box reports detached().
// Place it over the stage: LanguageBoxView { box: language_box } (it fills its parent).
ModalPanel {
    id: root
    shown: box ? box.shown : false
    // Both languages' own names: the box comes before any language is chosen.
    Accessible.name: box ? box.cy_btn.btn_txt + " / " + box.en_btn.btn_txt : ""
    panelWidth: Math.min(width - 64, 500)

    Item {
        width: parent.width
        height: 130

        Rectangle {
            id: bubble
            anchors.horizontalCenter: parent.horizontalCenter
            width: 200
            height: 104
            radius: 52
            color: "#8e6ee0"

            Row {
                anchors.centerIn: parent
                spacing: 18
                Repeater {
                    model: 3
                    Rectangle {
                        width: 28
                        height: 28
                        radius: 14
                        color: "#fffdf5"
                    }
                }
            }
        }
        Shape {
            x: bubble.x + bubble.width * 0.28
            y: bubble.y + bubble.height - 8
            width: 40
            height: 34
            // Closed with Z, not by a line back to the start: the GPU renderer's triangles of
            // an outline that repeats its first point fill nothing.
            ShapePath {
                fillColor: "#8e6ee0"
                strokeColor: "transparent"
                PathSvg { path: "M 0 0 L 36 0 L 4 32 Z" }
            }
        }
    }
    BasicButtonView {
        objectName: "cy_btn"
        width: parent.width
        height: 110
        fontPixelSize: 44
        button: root.box ? root.box.cy_btn : null
    }
    BasicButtonView {
        objectName: "en_btn"
        width: parent.width
        height: 110
        fontPixelSize: 44
        button: root.box ? root.box.en_btn : null
    }
}
