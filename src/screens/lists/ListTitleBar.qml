import QtQuick
import QtQuick.Shapes
import "qrc:/pib/controls"

// A holder's title bar (a ListTitle): the section's colour over a darker edge, lbl_title on
// the left, arrow_open (pointing down) or arrow_closed (pointing right) on the right. The
// whole bar is one touch target with a hand cursor while its title is enabled.
Item {
    id: root
    property var title
    property color face: "#4fb3ff"
    property color edge: "#2a84cc"
    readonly property int frame: title ? title.frame : 1
    readonly property int depth: 6

    width: 600
    height: title ? title.height : 72
    // Read as its title; pressed, it opens or closes its holder.
    Accessible.role: Accessible.Button
    Accessible.name: title ? title.lbl_title : ""
    Accessible.onPressAction: if (root.title) root.title.click()

    Rectangle {
        y: root.depth
        width: root.width
        height: root.height - root.depth
        radius: 26
        color: root.edge
    }

    Rectangle {
        id: face
        y: root.frame === 2 ? root.depth / 2 : 0
        width: root.width
        height: root.height - root.depth
        radius: 26
        color: root.frame === 2 ? Qt.lighter(root.face, 1.12) : root.face
        border.color: Qt.lighter(root.face, 1.25)
        border.width: 3

        // Every title of the list, in both languages, at one size. Plain: a catalogue's title is
        // never markup.
        FitText {
            objectName: "lbl_title"
            x: 26
            width: parent.width - 26 - marks.width - 24
            height: parent.height
            text: root.title ? root.title.lbl_title : ""
            sizeTexts: root.title ? root.title.size_texts : []
            color: "white"
            style: Text.Raised
            styleColor: root.edge
            fullPixelSize: 32
            minimumPixelSize: 18
            elide: Text.ElideRight
            verticalAlignment: Text.AlignVCenter
        }

        // The two marks in a white disc.
        Rectangle {
            id: marks
            x: parent.width - width - 12
            anchors.verticalCenter: parent.verticalCenter
            width: 46
            height: 46
            radius: 23
            color: "white"

            Shape {
                objectName: "arrow_open"
                anchors.fill: parent
                visible: root.title ? root.title.arrow_open : false
                ShapePath {
                    strokeColor: root.edge
                    strokeWidth: 6
                    capStyle: ShapePath.RoundCap
                    joinStyle: ShapePath.RoundJoin
                    fillColor: "transparent"
                    startX: 13; startY: 18
                    PathLine { x: 23; y: 29 }
                    PathLine { x: 33; y: 18 }
                }
            }
            Shape {
                objectName: "arrow_closed"
                anchors.fill: parent
                visible: root.title ? root.title.arrow_closed : false
                ShapePath {
                    strokeColor: root.edge
                    strokeWidth: 6
                    capStyle: ShapePath.RoundCap
                    joinStyle: ShapePath.RoundJoin
                    fillColor: "transparent"
                    startX: 19; startY: 12
                    PathLine { x: 30; y: 23 }
                    PathLine { x: 19; y: 34 }
                }
            }
        }
    }

    MouseArea {
        objectName: "touch"
        anchors.centerIn: parent
        width: root.width
        height: Math.max(root.height, 88)
        hoverEnabled: true
        cursorShape: root.title ? root.title.cursor_shape : Qt.ArrowCursor
        onEntered: if (root.title) root.title.pointer_over()
        onPressed: if (root.title) root.title.pointer_over()
        onExited: if (root.title) root.title.pointer_out()
        onCanceled: if (root.title) root.title.pointer_out()
        onReleased: (mouse) => {
            if (root.title && containsMouse)
                root.title.pointer_up()
        }
        onClicked: if (root.title) root.title.click()
    }
}
