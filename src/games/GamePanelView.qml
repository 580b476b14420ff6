import QtQuick
import "qrc:/pib/qml"

// A game's panel: a cream card with the title, one or two texts and a big play button; the
// game's own pictures go in `pictures` beside the texts. Drawn from a GamePanel.
Item {
    id: root
    property var panel
    property alias pictures: pictureBox.data
    property int pictureWidth: 0
    property string buttonName: "play_btn"
    property color buttonFace: "#5cc96b"
    property color buttonEdge: "#2f9a45"
    // Presses beside the card reach the game under the veil; otherwise the veil takes them.
    property bool passesBeside: false
    readonly property bool pressed: area.pressed
    anchors.fill: parent
    visible: panel && panel.visible
    opacity: panel ? panel.opacity : 0
    Accessible.role: Accessible.Dialog
    Accessible.name: panel ? panel.title : ""

    Style { id: theme }

    // The game waits under a veil while a panel shows.
    Rectangle {
        anchors.fill: parent
        color: "#3a2a7a"
        opacity: 0.25
    }
    MouseArea {
        anchors.fill: parent
        enabled: !root.passesBeside
        Accessible.ignored: true
    }

    Item {
        id: card
        objectName: "card"
        anchors.centerIn: parent
        width: 760
        height: 480
        scale: root.panel ? root.panel.scale : 1

        Rectangle {
            y: 10
            width: parent.width
            height: parent.height
            radius: theme.radius + 8
            color: "#2b1d5c"
            opacity: 0.3
        }
        Rectangle {
            anchors.fill: parent
            radius: theme.radius + 8
            color: theme.paper
            border.color: theme.ink
            border.width: 6
        }
        // The card itself takes every press that misses its button.
        MouseArea {
            anchors.fill: parent
            Accessible.ignored: true
        }

        Item {
            id: pictureBox
            x: 30
            y: 30
            width: root.pictureWidth
            height: parent.height - 60
        }

        // Title and texts, shrunk to fit above the button in either language.
        Item {
            id: texts
            x: root.pictureWidth > 0 ? root.pictureWidth + 50 : 40
            y: 24
            width: card.width - x - 36
            height: card.height - y - 108 - 56
            Text {
                id: title
                objectName: "title"
                width: parent.width
                height: 92
                text: root.panel ? root.panel.title : ""
                horizontalAlignment: root.pictureWidth > 0 ? Text.AlignLeft : Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
                font.pixelSize: 56
                font.bold: true
                fontSizeMode: Text.HorizontalFit
                minimumPixelSize: 30
                color: theme.ink
            }
            Text {
                objectName: "content"
                y: title.height + 2
                width: parent.width
                height: parent.height - y
                readonly property string second: root.panel ? root.panel.content2 : ""
                text: (root.panel ? root.panel.content : "") + (second !== "" ? "\n\n" + second : "")
                horizontalAlignment: root.pictureWidth > 0 ? Text.AlignLeft : Text.AlignHCenter
                wrapMode: Text.WordWrap
                // One size for the panel's text in every language where the game gives them.
                readonly property bool shared: root.panel !== null && root.panel.size_texts.length > 0
                font.pixelSize: shared ? textFit.shared_size(root.panel.size_texts, text, false, 30, 18, width, height,
                                                             1000, wrapMode) : 30
                fontSizeMode: shared ? Text.FixedSize : Text.Fit
                minimumPixelSize: 18
                color: theme.ink
            }
        }

        // The play button.
        Item {
            objectName: root.buttonName
            x: texts.x + (texts.width - width) / 2
            y: card.height - height - 30
            width: 320
            height: 108
            Accessible.role: Accessible.Button
            Accessible.name: root.panel ? root.panel.button_text : ""
            Accessible.onPressAction: if (root.panel) root.panel.release()

            Rectangle {
                y: 8
                width: parent.width
                height: parent.height
                radius: height / 2
                color: root.buttonEdge
                border.color: theme.ink
                border.width: 5
            }
            Rectangle {
                y: area.pressed ? 6 : 0
                width: parent.width
                height: parent.height
                radius: height / 2
                color: area.containsMouse || area.pressed ? Qt.lighter(root.buttonFace, 1.12) : root.buttonFace
                border.color: theme.ink
                border.width: 5
                Rectangle {
                    x: parent.radius * 0.6
                    y: parent.height * 0.12
                    width: parent.width - 2 * x
                    height: parent.height * 0.18
                    radius: height / 2
                    color: "white"
                    opacity: 0.3
                }
                Text {
                    objectName: "txt"
                    anchors.fill: parent
                    anchors.margins: 16
                    text: root.panel ? root.panel.button_text : ""
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                    font.pixelSize: 44
                    font.bold: true
                    fontSizeMode: Text.HorizontalFit
                    minimumPixelSize: 24
                    color: "white"
                    style: Text.Outline
                    styleColor: theme.ink
                }
            }
            MouseArea {
                id: area
                anchors.fill: parent
                hoverEnabled: true
                cursorShape: Qt.PointingHandCursor
                onReleased: (mouse) => {
                    if (root.panel && area.contains(Qt.point(mouse.x, mouse.y)))
                        root.panel.release()
                }
            }
        }
    }
}
