import QtQuick
import PibPictures

// Draws a NativeText in the coordinates of its parent, which it fills: the platform's text
// input over the field's view port, the border, and the still picture while frozen. Tells the
// field when it is placed on the stage (the view is in a window) and when it leaves it, and
// passes on what the input does.
Item {
    id: root
    property var field: null
    // The field this view placed on the stage; a field leaves it once, for good.
    property var placed: null
    readonly property bool staged: field !== null && field !== undefined && Window.window !== null
    readonly property rect port: placed ? placed.view_port : Qt.rect(0, 0, 0, 0)
    readonly property bool inputFocused: input.activeFocus

    anchors.fill: parent

    function place() {
        if (placed && (placed !== field || !staged)) {
            const leaving = placed
            placed = null
            leaving.removed_from_stage()
        }
        if (staged && !placed && field && field.placed_on_stage())
            placed = field
    }
    onStagedChanged: place()
    onFieldChanged: place()
    Component.onCompleted: place()
    Component.onDestruction: if (placed) placed.removed_from_stage()

    Rectangle {
        objectName: "border"
        visible: root.placed !== null && root.placed.borderThickness > 0
        x: root.placed ? root.placed.x : 0
        y: root.placed ? root.placed.y : 0
        width: root.placed ? root.placed.border_rect.width : 0
        height: root.placed ? root.placed.border_rect.height : 0
        color: "transparent"
        border.width: root.placed ? root.placed.borderThickness : 0
        border.color: root.placed ? root.placed.borderColor : "black"
        radius: root.placed ? root.placed.borderCornerSize / 2 : 0
    }

    TextInput {
        id: input
        objectName: "input"
        readonly property var f: root.placed
        x: root.port.x
        y: root.port.y
        width: root.port.width
        height: root.port.height
        visible: f ? f.input_shown : false
        clip: true
        selectByMouse: true
        verticalAlignment: TextInput.AlignVCenter
        text: f ? f.text : ""
        color: f ? f.color : "black"
        font.family: f ? f.fontFamily : ""
        font.pixelSize: f ? f.fontSize : 12
        font.bold: f ? f.fontWeight === "bold" : false
        font.italic: f ? f.fontPosture === "italic" : false
        echoMode: f && f.displayAsPassword ? TextInput.Password : TextInput.Normal
        // A bullet the app's font has (the platform's own, a black circle, it lacks).
        passwordCharacter: "\u2022"
        readOnly: f ? !f.editable : true
        maximumLength: f ? f.maximum_length : 32767
        horizontalAlignment: f ? f.horizontal_alignment : TextInput.AlignLeft
        inputMethodHints: f ? f.input_method_hints : Qt.ImhNone
        wrapMode: f && f.multiline ? TextInput.Wrap : TextInput.NoWrap
        validator: f && f.restrict_pattern !== "" ? restricted : null
        EnterKey.type: f ? f.enter_key_type : Qt.EnterKeyDefault

        RegularExpressionValidator {
            id: restricted
            regularExpression: input.f ? input.f.restrict_expression : /.*/
        }

        onTextChanged: if (f) f.input_text(text, false)
        onTextEdited: if (f) f.input_text(text, true)
        onCursorPositionChanged: if (f) f.input_selection(cursorPosition, selectionStart, selectionEnd)
        onSelectionStartChanged: if (f) f.input_selection(cursorPosition, selectionStart, selectionEnd)
        onSelectionEndChanged: if (f) f.input_selection(cursorPosition, selectionStart, selectionEnd)
        onActiveFocusChanged: if (f) f.input_focus(activeFocus)
        // The keys still reach the input and travel on.
        Keys.onPressed: (event) => { if (f) f.input_key(true, event.key); event.accepted = false }
        Keys.onReleased: (event) => { if (f) f.input_key(false, event.key); event.accepted = false }

        Connections {
            target: Qt.inputMethod
            function onVisibleChanged() { if (input.f) input.f.input_keyboard(Qt.inputMethod.visible) }
        }
        Connections {
            target: input.f
            function onFocus_requested() { input.forceActiveFocus() }
            function onFocus_release_requested() { input.focus = false }
            function onSelect_requested(anchor, active) { input.select(anchor, active) }
            function onPicture_requested(size) {
                const asker = input.f
                const taken = input.visible && size.width > 0 && size.height > 0
                    && input.grabToImage((result) => { if (root.placed === asker) asker.input_picture(result.image) }, size)
                if (!taken)
                    asker.input_picture(null)
            }
        }
    }

    FrameView {
        objectName: "snapshot"
        visible: root.placed ? root.placed.frozen : false
        x: root.port.x
        y: root.port.y
        width: root.port.width
        height: root.port.height
        picture: root.placed ? root.placed.snapshot : null
    }
}
