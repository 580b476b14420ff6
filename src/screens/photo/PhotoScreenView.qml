import QtQuick
import "qrc:/pib/controls"
import "qrc:/pib/controls/email"
import "qrc:/pib/controls/scroll"
import "qrc:/pib/controls/transform"
import "qrc:/pib/qml"
import PibPictures 1.0

// Draws a ScreenPhoto on the 640 × 960 stage: the photo area (the live preview, or the photo with
// its stickers and the transform frame) under everything; the three tabs and the back button
// along the top; flip and switch in camera mode; the sticker strip, its hint, the undo button
// and the bin in sticker mode; the boxes; the white shutter flash on top, which takes no touch.
//
// The photo area's touches go to the screen through one watcher of the whole window, with the
// name of the control above the photo the pointer is on (or "" over the bare photo area).
Item {
    id: root
    property var screen
    readonly property bool cameraMode: screen !== null && screen.current_mode === "camera_mode"
    readonly property bool stickerMode: screen !== null && screen.current_mode === "sticker_mode"
    // Names of the picture-only controls, in the current language.
    readonly property var words: screen ? screen.words : ({})
    anchors.fill: parent

    Style { id: theme }

    // ------------------------------------------------------------------------------------------
    // The photo area, at the screen's origin, unscaled.
    Item {
        id: photoHolder
        objectName: "photo_holder"
        width: root.screen ? root.screen.screen_width : 640
        height: root.screen ? root.screen.screen_height : 960
        clip: true
        Accessible.role: Accessible.Graphic
        Accessible.name: root.words.your_photo_name || ""

        Loader {
            objectName: "preview"
            active: root.screen !== null && root.screen.preview !== null
            z: -2
            sourceComponent: FrameView {
                readonly property var surface: root.screen.preview
                x: surface.x
                y: surface.y
                width: surface.width
                height: surface.height
                transformOrigin: Item.TopLeft
                rotation: surface.rotation
                picture: surface.frame
            }
        }

        FrameView {
            objectName: "photo"
            z: -1
            anchors.fill: parent
            picture: root.screen ? root.screen.photo : undefined
        }

        MouseArea {
            objectName: "photo_area"
            anchors.fill: parent
            z: -0.5
            enabled: root.cameraMode
            onClicked: root.screen.photo_area_tapped()
            Accessible.role: Accessible.Button
            Accessible.name: root.words.take_photo_name || ""
            Accessible.ignored: !root.cameraMode
            Accessible.onPressAction: if (root.cameraMode) root.screen.photo_area_tapped()
        }

        Repeater {
            model: root.screen ? root.screen.photo_holder.nodes : []
            TransformSpriteView {
                sprite: modelData.objectName === "sticker" ? modelData : null
            }
        }

        FreeTransformView {
            objectName: "fts"
            anchors.fill: parent
            manager: root.screen ? root.screen.fts : null
        }

        // Two fingers turn and scale the active sticker; so do Ctrl and the wheel on a desktop.
        PinchHandler {
            id: pinch
            target: null
            enabled: root.stickerMode
            // Two fingers take hold at once, before the first one drags the sticker away.
            dragThreshold: 1
            property real lastScale: 1
            property real lastRotation: 0
            onActiveChanged: {
                lastScale = 1
                lastRotation = 0
                if (active)
                    root.screen.pinch(1, 0)
            }
            onUpdated: {
                const s = activeScale / lastScale
                const r = rotation - lastRotation
                lastScale = activeScale
                lastRotation = rotation
                root.screen.pinch(s, r)
            }
        }
        WheelHandler {
            enabled: root.stickerMode
            acceptedModifiers: Qt.ControlModifier
            onWheel: (event) => root.screen.pinch(Math.pow(1.1, event.angleDelta.y / 120), 0)
        }
        WheelHandler {
            enabled: root.stickerMode
            acceptedModifiers: Qt.ControlModifier | Qt.ShiftModifier
            onWheel: (event) => root.screen.pinch(1, 15 * (event.angleDelta.y + event.angleDelta.x) / 120)
        }
        HoverHandler {
            id: hover
            onPointChanged: if (root.screen) root.screen.photo_hover(point.position.x, point.position.y, hovered)
            onHoveredChanged: if (root.screen && !hovered) root.screen.photo_hover(0, 0, false)
        }
    }

    // ------------------------------------------------------------------------------------------
    // Along the top: the three tabs on a cream band, and the back button at the right edge.
    Rectangle {
        id: topBar
        objectName: "top_bar"
        x: -40
        y: -40
        width: root.width + 80
        height: 184
        radius: 40
        color: theme.paper
        opacity: 0.9
        border.color: theme.sections.photo.face
        border.width: 6
    }

    Row {
        id: tabs
        objectName: "tabs"
        x: 20
        y: 16
        spacing: 20

        PhotoTab {
            objectName: "photo_btn"
            button: root.screen ? root.screen.photo_btn : null
            accessibleName: root.words.camera_tab_name || ""
            face: theme.sections.photo.face
            edge: theme.sections.photo.edge
            icon: Component { CameraIcon {} }
        }
        PhotoTab {
            objectName: "sticker_btn"
            opacity: root.screen ? root.screen.tabs_opacity : 1
            button: root.screen ? root.screen.sticker_btn : null
            accessibleName: root.words.stickers_tab_name || ""
            face: theme.sections.story.face
            edge: theme.sections.story.edge
            icon: Component { StickerIcon {} }
        }
        PhotoTab {
            objectName: "email_btn"
            opacity: root.screen ? root.screen.tabs_opacity : 1
            button: root.screen ? root.screen.email_btn : null
            accessibleName: root.words.share_tab_name || ""
            face: theme.sections.video.face
            edge: theme.sections.video.edge
            icon: Component { ShareIcon {} }
        }
    }

    BasicButtonView {
        id: backBtn
        objectName: "back_btn"
        x: root.width - width - 20
        y: 24
        width: 176
        height: 96
        button: root.screen ? root.screen.back_btn : null
    }

    // ------------------------------------------------------------------------------------------
    // Camera mode: flip and switch at the bottom corners.
    SectionButton {
        id: flipBtn
        objectName: "flip_btn"
        x: 24
        y: root.height - 24 - height
        width: 120
        height: 120
        visible: root.screen !== null && root.screen.flip_shown.visible
        face: theme.sections.game.face
        edge: theme.sections.game.edge
        button: root.screen ? root.screen.flip_btn : null
        accessibleName: root.words.turn_photo_name || ""
        FlipIcon { anchors.fill: parent }
    }
    SectionButton {
        id: switchBtn
        objectName: "switch_btn"
        x: root.width - 24 - width
        y: root.height - 24 - height
        width: 120
        height: 120
        visible: root.screen !== null && root.screen.switch_shown.visible
        face: theme.sections.plain.face
        edge: theme.sections.plain.edge
        button: root.screen ? root.screen.switch_btn : null
        accessibleName: root.words.switch_camera_name || ""
        SwitchCameraIcon { anchors.fill: parent }
    }

    // ------------------------------------------------------------------------------------------
    // Sticker mode: the strip along the bottom, its hint, the undo button and the bin.
    readonly property var area: screen ? screen.scrollbar_mc : null
    readonly property bool stripShown: screen !== null && screen.strip_shown.visible

    Rectangle {
        id: symbolBg
        objectName: "symbol_bg"
        visible: root.stripShown
        x: -30
        y: root.area ? root.area.y : 0
        width: root.width + 60
        height: (root.area ? root.area.h : 0) + 40
        radius: 40
        color: theme.sections.photo.face
        border.color: theme.sections.photo.edge
        border.width: 6
        Rectangle {
            x: 60
            y: 12
            width: parent.width - 120
            height: 14
            radius: 7
            color: "white"
            opacity: 0.3
        }
    }

    ScrollAreaView {
        id: strip
        objectName: "scrollbar_mc"
        visible: root.stripShown
        area: root.area

        Item {
            objectName: "sticker_mc"
            anchors.fill: parent
            Repeater {
                model: root.screen ? root.screen.sticker_vector : []
                StripTile {
                    screen: root.screen
                    sticker: modelData
                    accessibleName: (root.words.sticker_name || "").arg(modelData.num)
                    x: 16 + index * (132 + 16)
                    y: (parent.height - height) / 2
                    width: 132
                    height: 132
                }
            }
        }
    }

    // The double-tap hint: a speech bubble over the strip, never taking touches.
    Item {
        id: hint
        objectName: "double_tap_mc"
        readonly property var clip: root.screen ? root.screen.double_tap_mc : null
        visible: clip !== null && clip.visible
        opacity: clip ? clip.opacity : 0
        width: 330
        // Room for the hint on two lines.
        height: 108
        x: (root.width - width) / 2
        y: (root.area ? root.area.y : 0) - height - 8

        Rectangle {
            anchors.fill: parent
            radius: height / 2
            color: theme.paper
            border.color: theme.ink
            border.width: 5
        }
        Rectangle {
            x: parent.width / 2 - 14
            y: parent.height - 18
            width: 28
            height: 28
            rotation: 45
            color: theme.paper
            border.color: theme.ink
            border.width: 5
            Rectangle { x: -6; y: -6; width: 26; height: 26; color: theme.paper }
        }
        TapIcon {
            x: 16
            y: (parent.height - height) / 2
            width: 80
            height: 80
        }
        FitText {
            objectName: "mes_lbl"
            x: 104
            // Andika's glyphs sit low in its tall line: centred a little above the middle.
            y: 2
            width: parent.width - 104 - 24
            height: parent.height - 20
            text: hint.clip ? hint.clip.mes_lbl : ""
            sizeTexts: hint.clip ? hint.clip.size_texts : []
            color: theme.ink
            fullPixelSize: 36
            minimumPixelSize: 18
            wrapMode: Text.Wrap
            maximumLineCount: 2
            // Andika's own spacing is more than half a line again: two lines closer.
            lineHeight: 0.8
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
        }
    }

    SectionButton {
        id: undoBtn
        objectName: "undo_btn"
        x: 24
        y: (root.area ? root.area.y : 0) - 24 - height
        width: 112
        height: 112
        visible: root.stickerMode
        opacity: root.screen && root.screen.undo.can_undo ? 1 : 0.45
        face: theme.sections.plain.face
        edge: theme.sections.plain.edge
        button: root.screen ? root.screen.undo_btn : null
        accessibleName: root.words.undo_name || ""
        UndoIcon { anchors.fill: parent }
    }

    // The bin: centred on its position, which is the drop target.
    BinIcon {
        objectName: "bin_mc"
        readonly property var clip: root.screen ? root.screen.bin_mc : null
        visible: clip !== null && clip.visible
        width: 132
        height: 132
        x: (clip ? clip.x : 0) - width / 2
        y: (clip ? clip.y : 0) - height / 2
    }

    // ------------------------------------------------------------------------------------------
    // Boxes: the share options, the e-mail form and the busy box under the questions and notices.
    OptionBoxView {
        id: optionBox
        objectName: "option_box"
        box: root.screen ? root.screen.option_box : null
        words: root.words
    }
    EmailWindowView {
        id: emailBox
        objectName: "email_box"
        box: root.screen ? root.screen.email_box : null
    }
    LoadingBoxView {
        id: loadingBox
        objectName: "loading_box"
        part: root.screen ? root.screen.loading_box : null
        spin: root.screen ? root.screen.loading_arrow : null
    }
    SimpleMessageBoxView {
        id: msgBox
        objectName: "msg_box"
        box: root.screen ? root.screen.msg_box : null
    }
    ConfirmMessageBoxView {
        id: confirmBox
        objectName: "confirm_box"
        box: root.screen ? root.screen.confirm_box : null
    }
    // The shutter flash: white over everything for a moment; it takes no touch.
    Rectangle {
        objectName: "shutter"
        anchors.fill: parent
        color: "white"
        visible: root.screen !== null && root.screen.shutter.visible
    }

    // ------------------------------------------------------------------------------------------
    // The photo area's pointer, anywhere on the window: passed to the screen with the control it
    // is over, so a drag that ends over a button still ends.
    readonly property var controls: [msgBox, confirmBox, loadingBox, emailBox, optionBox, topBar, tabs, backBtn, flipBtn, switchBtn, undoBtn,
                                     symbolBg]
    function controlAt(x, y) {
        for (const c of controls) {
            if (!c.visible)
                continue
            const p = c.mapFromItem(root, x, y)
            if (c.contains(p))
                return c.objectName
        }
        return ""
    }

    Item {
        parent: root.Window.contentItem
        anchors.fill: parent
        z: 1e6
        Accessible.ignored: true

        PointHandler {
            id: finger
            property string pressedOn: ""
            function at() {
                return root.mapFromItem(null, finger.point.scenePosition.x, finger.point.scenePosition.y)
            }
            onActiveChanged: {
                if (!root.screen)
                    return
                const p = at()
                if (active) {
                    root.screen.photo_press(p.x, p.y, root.controlAt(p.x, p.y))
                } else {
                    const touch = finger.point.device && finger.point.device.type === PointerDevice.TouchScreen
                    root.screen.photo_release(p.x, p.y, root.controlAt(p.x, p.y), !touch)
                }
            }
            onPointChanged: {
                if (active && root.screen) {
                    const p = at()
                    root.screen.photo_move(p.x, p.y)
                }
            }
            onCanceled: {
                if (root.screen) {
                    const p = at()
                    root.screen.photo_release(p.x, p.y, root.controlAt(p.x, p.y), false)
                }
            }
        }

    }
}
