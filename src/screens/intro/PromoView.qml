import QtQuick
import PibPictures 1.0
import "qrc:/pib/controls"
import "qrc:/pib/qml"

// Draws a PromoMC: the shown slide (banner at its own size at the origin, caption and the
// play button's face under the dots), the dots with their marker, and the spinner while the
// promos load. A tap anywhere on a slide goes to its play_tap with the position within the
// slide's button area; the carousel decides between stepping and acting. A finger down on the
// slide and its lift go to the carousel, which holds its steps meanwhile.
Item {
    id: root
    property var promo
    readonly property int slideCount: promo ? promo.slides.length : 0
    // The window has shown its first frame with this view.
    property bool framed: false

    width: 640
    height: 430

    Style { id: theme }

    Connections {
        target: root.Window.window
        enabled: !root.framed
        // Left to the event loop: the frame's other listeners (its trace among them) go first.
        function onFrameSwapped() { Qt.callLater(() => { root.framed = true }) }
    }

    Rectangle {
        objectName: "video_loader"
        visible: root.promo ? root.promo.loader_visible : false
        x: 20
        y: 10
        width: 600
        height: 280
        radius: 28
        color: "#f0fffdf5"
        border.color: "white"
        border.width: 6

        // Made while the loader shows (most starts never show it), and its type read only then.
        Loader {
            anchors.centerIn: parent
            width: 140
            height: 140
            active: parent.visible
            source: "qrc:/pib/controls/LoadingSpinView.qml"
            onLoaded: {
                item.objectName = "loading_arrow"
                item.spin = Qt.binding(() => root.promo ? root.promo.loading_arrow : null)
            }
        }
    }

    Repeater {
        model: root.promo ? root.promo.slides : []

        // PromoHolder: the whole slide is play_btn's touch area.
        Item {
            id: holder
            required property var modelData
            readonly property var slide: modelData
            readonly property var button: slide.play_btn
            readonly property int frame: button ? button.frame : 1
            objectName: "PromoHolder"
            width: root.width
            height: root.height
            visible: slide.visible
            // Read as its caption and its button's label; pressed, it acts as a tap on the button.
            Accessible.role: Accessible.Button
            Accessible.name: slide.promo_txt + (button && button.btn_txt !== "" ? ", " + button.btn_txt : "")
            Accessible.onPressAction: slide.play_tap(root.width / 2, root.height - 1, root.width)

            // The shown slide is made at once, the others once the first frame is out: a
            // stepping carousel never waits for one, and the start does not build them.
            Loader {
                anchors.fill: parent
                active: holder.visible || root.framed
                sourceComponent: Item {
                    anchors.fill: parent

                    Item {
                        objectName: "banner"
                        width: root.width
                        height: 300
                        clip: true
                        Image {
                            objectName: "picture"
                            source: holder.slide.picture_url
                            fillMode: Image.Pad
                            cache: false
                            // The slide shown at the start is decoded at once (a few milliseconds),
                            // so that the first frame is the finished home screen: waiting for a
                            // decode off the UI thread cost a whole frame more. The others are
                            // decoded off the UI thread.
                            asynchronous: root.framed
                        }
                    }

                    // Step hints in the edge zones.
                    Repeater {
                        model: root.slideCount > 1 ? [-1, 1] : []
                        Rectangle {
                            id: hint
                            required property int modelData
                            x: modelData < 0 ? 16 : root.width - 16 - width
                            y: 118
                            width: 64
                            height: 64
                            radius: 32
                            color: "#d9ffffff"
                            border.color: theme.ink
                            border.width: 3
                            ArtPicture {
                                anchors.fill: parent
                                name: "promo_next"
                                rotation: hint.modelData < 0 ? 180 : 0
                            }
                        }
                    }

                    // Caption and the button's face, on a card under the dots.
                    Rectangle {
                        x: 16
                        y: 326
                        width: root.width - 32
                        height: 98
                        radius: 30
                        color: "#f2fffdf5"
                        border.color: "white"
                        border.width: 4

                        FitText {
                            objectName: "promo_txt"
                            x: 24
                            width: parent.width - face.width - 48
                            height: parent.height
                            text: holder.slide.promo_txt
                            color: theme.ink
                            fullPixelSize: 28
                            minimumPixelSize: 18
                            wrapMode: Text.WordWrap
                            maximumLineCount: 2
                            lineHeight: 0.85
                            elide: Text.ElideRight
                            verticalAlignment: Text.AlignVCenter
                        }

                        Item {
                            id: face
                            objectName: "play_btn_face"
                            x: parent.width - width - 12
                            y: 8
                            width: 230
                            height: 76

                            Rectangle {
                                width: parent.width
                                height: parent.height
                                y: 6
                                radius: height / 2
                                color: theme.sections.plain.edge
                            }
                            Rectangle {
                                width: parent.width
                                height: parent.height
                                y: holder.frame === 2 ? 3 : 0
                                radius: height / 2
                                color: holder.frame === 2 ? "#ffc27a" : theme.sections.plain.face
                                Rectangle {
                                    x: 10
                                    anchors.verticalCenter: parent.verticalCenter
                                    width: 56
                                    height: 56
                                    radius: 28
                                    color: "white"
                                    ArtPicture {
                                        anchors.fill: parent
                                        name: "promo_play"
                                    }
                                }
                                FitText {
                                    objectName: "btn_txt"
                                    anchors.fill: parent
                                    anchors.leftMargin: 74
                                    anchors.rightMargin: 18
                                    text: holder.button ? holder.button.btn_txt : ""
                                    color: theme.ink
                                    fullPixelSize: 34
                                    minimumPixelSize: 16
                                    horizontalAlignment: Text.AlignHCenter
                                    verticalAlignment: Text.AlignVCenter
                                }
                            }
                        }
                    }

                    MouseArea {
                        id: area
                        objectName: "play_btn"
                        anchors.fill: parent
                        enabled: holder.slide.visible && holder.slide.hooked
                        hoverEnabled: true
                        onPressed: {
                            root.promo.finger_down()
                            holder.button.pointer_over()
                        }
                        onExited: holder.button.pointer_out()
                        onCanceled: {
                            root.promo.finger_up()
                            holder.button.pointer_out()
                        }
                        onReleased: (mouse) => {
                            root.promo.finger_up()
                            if (area.contains(Qt.point(mouse.x, mouse.y)))
                                holder.button.pointer_up()
                        }
                        onClicked: (mouse) => holder.slide.play_tap(mouse.x, mouse.y, area.width)
                    }
                }
            }
        }
    }

    // PromoCircle: one dot per slide; PromoCircleFill: the marker on the shown one.
    Repeater {
        model: root.promo ? root.promo.dots : []
        Rectangle {
            required property real modelData
            objectName: "PromoCircle"
            x: modelData - width / 2
            y: root.promo.dot_y - height / 2
            width: 22
            height: 22
            radius: 11
            color: "white"
            border.color: theme.ink
            border.width: 3
        }
    }
    Rectangle {
        objectName: "PromoCircleFill"
        visible: root.promo ? root.promo.marker_visible : false
        x: (root.promo ? root.promo.marker_x : 0) - width / 2
        y: (root.promo ? root.promo.marker_y : 0) - height / 2
        width: 22
        height: 22
        radius: 11
        color: theme.sections.plain.face
        border.color: theme.ink
        border.width: 3
    }
}
