import QtQuick
import PibPictures

// Draws a NativeText in the coordinates of its parent, which it fills: the platform's text
// input over the field's view port, the border, and the still picture while frozen. Tells the
// field when it is placed on the stage (the view is in a window) and when it leaves it, and
// passes on what the input does.
Item {
    id: root
    property var field: null
    // What a screen reader calls the field (its label).
    property string accessibleName
    // The field this view placed on the stage; a field leaves it once, for good.
    property var placed: null
    readonly property bool staged: field !== null && field !== undefined && Window.window !== null
    readonly property rect port: placed ? placed.view_port : Qt.rect(0, 0, 0, 0)
    // A multi-line field types into `edit` (line breaks are text there), any other into `input`.
    readonly property bool multiline: placed ? placed.multiline : false
    readonly property Item editor: multiline ? edit : input
    readonly property bool inputFocused: editor.activeFocus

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
        objectName: root.multiline ? "" : "input"
        readonly property var f: root.multiline ? null : root.placed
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
        readonly property bool tabStop: visible
        Accessible.role: Accessible.EditableText
        Accessible.name: root.accessibleName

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
            function onVisibleChanged() { if (root.placed) root.placed.input_keyboard(Qt.inputMethod.visible) }
        }
    }

    TextEdit {
        id: edit
        objectName: root.multiline ? "input" : ""
        readonly property var f: root.multiline ? root.placed : null
        x: root.port.x
        y: root.port.y
        width: root.port.width
        height: root.port.height
        visible: f ? f.input_shown : false
        clip: true
        selectByMouse: true
        text: f ? f.text : ""
        color: f ? f.color : "black"
        font.family: f ? f.fontFamily : ""
        font.pixelSize: f ? f.fontSize : 12
        font.bold: f ? f.fontWeight === "bold" : false
        font.italic: f ? f.fontPosture === "italic" : false
        readOnly: f ? !f.editable : true
        horizontalAlignment: f ? f.horizontal_alignment : TextEdit.AlignLeft
        inputMethodHints: f ? f.input_method_hints : Qt.ImhNone
        wrapMode: TextEdit.Wrap
        textFormat: TextEdit.PlainText
        readonly property bool tabStop: visible
        Accessible.role: Accessible.EditableText
        Accessible.name: root.accessibleName
        // A change the field did not make itself is the user's; past the field's longest it
        // is cut back.
        onTextChanged: {
            if (!f)
                return
            if (text.length > f.maximum_length) {
                text = text.slice(0, f.maximum_length)
                return
            }
            f.input_text(text, text !== f.text)
        }
        onCursorPositionChanged: if (f) f.input_selection(cursorPosition, selectionStart, selectionEnd)
        onSelectionStartChanged: if (f) f.input_selection(cursorPosition, selectionStart, selectionEnd)
        onSelectionEndChanged: if (f) f.input_selection(cursorPosition, selectionStart, selectionEnd)
        onActiveFocusChanged: if (f) f.input_focus(activeFocus)
        Keys.onPressed: (event) => {
            if (f) f.input_key(true, event.key)
            event.accepted = false
            // Tab and Shift+Tab move on round the box, as from any field; they are not typed.
            if (event.key === Qt.Key_Tab || event.key === Qt.Key_Backtab) {
                for (let p = edit.parent; p; p = p.parent) {
                    if (typeof p.moveFocus === "function") {
                        p.moveFocus(event.key === Qt.Key_Tab && !(event.modifiers & Qt.ShiftModifier))
                        event.accepted = true
                        break
                    }
                }
            }
        }
        Keys.onReleased: (event) => { if (f) f.input_key(false, event.key); event.accepted = false }
    }

    Connections {
        target: root.placed
        function onFocus_requested() { root.editor.forceActiveFocus() }
        function onFocus_release_requested() { root.editor.focus = false }
        function onSelect_requested(anchor, active) { root.editor.select(anchor, active) }
        function onPicture_requested(size) {
            const asker = root.placed
            const taken = root.editor.visible && size.width > 0 && size.height > 0
                && root.editor.grabToImage((result) => { if (root.placed === asker) asker.input_picture(result.image) }, size)
            if (!taken)
                asker.input_picture(null)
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
