import QtQuick

// The frame of every message box: a dimming layer over the whole parent that takes every
// touch while shown, and a rounded panel in the middle holding the content in a column.
// Hidden, nothing is drawn and no touch is taken.
//
// While its box is the topmost one the keys are the box's: the panel takes the focus, Tab and
// Shift+Tab move it round the box's own controls (its items with tabStop set), Return
// presses the focused button (a stop with press() and pressedByReturn), or else defaultButton,
// and Space presses the focused control (a stop with press()). A stop without press() is a
// text field (it shows its own focus). In a form whose fields answer Return themselves
// (fieldsTakeReturn), Return in a field is left to the form. The focused control is ringed in
// the app's ink, round its ringRadius corners and the edge ringDepth deep under it.
Item {
    id: root
    property var box: null
    property bool shown: false
    property Item defaultButton: null
    property bool fieldsTakeReturn: false
    property real panelWidth: Math.min(width - 64, 560)
    readonly property real contentWidth: panel.width - 2 * padding
    readonly property real padding: 44
    readonly property bool keysOn: shown && !!box && box.topmost === true
    default property alias content: column.data

    anchors.fill: parent
    visible: shown
    Accessible.role: Accessible.Dialog

    function isField(item) {
        return !!item && item.tabStop === true && typeof item.press !== "function"
    }
    function holds(item) {
        for (let p = item; p; p = p.parent)
            if (p === panel)
                return true
        return false
    }
    // As it comes on top the box takes the focus afresh; a field its form focused keeps it.
    function takeFocus() {
        const item = Window.activeFocusItem
        if (keysOn && !(holds(item) && item.visible && isField(item)))
            panel.forceActiveFocus()
    }
    onKeysOnChanged: Qt.callLater(takeFocus)

    // The control the ring is round: the focused stop that can be pressed.
    property Item ringed: null
    Connections {
        target: root.Window.window
        enabled: root.shown
        function onActiveFocusItemChanged() {
            const item = root.focused()
            root.ringed = item && typeof item.press === "function" ? item : null
        }
    }

    // The box's controls in the order they are drawn.
    function stops() {
        const found = []
        const walk = (item) => {
            for (let i = 0; i < item.children.length; ++i) {
                const child = item.children[i]
                if (!child.visible || !child.enabled)
                    continue
                if (child.tabStop === true)
                    found.push(child)
                else
                    walk(child)
            }
        }
        walk(panel)
        return found
    }
    function moveFocus(forward) {
        const list = stops()
        if (list.length === 0)
            return
        let at = -1
        for (let i = 0; i < list.length; ++i)
            if (list[i].activeFocus)
                at = i
        const next = at < 0 ? (forward ? 0 : list.length - 1) : (at + (forward ? 1 : list.length - 1)) % list.length
        list[next].forceActiveFocus(Qt.TabFocusReason)
    }
    // The focused control of the box, or null.
    function focused() {
        for (const item of stops())
            if (item.activeFocus)
                return item
        return null
    }

    Keys.onPressed: (event) => {
        if (!root.keysOn)
            return
        if (event.key === Qt.Key_Tab || event.key === Qt.Key_Backtab) {
            root.moveFocus(event.key === Qt.Key_Tab && !(event.modifiers & Qt.ShiftModifier))
            event.accepted = true
        } else if (event.key === Qt.Key_Space) {
            event.accepted = true
            const item = root.focused()
            if (!event.isAutoRepeat && item && typeof item.press === "function")
                item.press()
        } else if (event.key === Qt.Key_Return || event.key === Qt.Key_Enter) {
            event.accepted = true
            if (event.isAutoRepeat)
                return
            const item = root.focused()
            if (root.isField(item) && root.fieldsTakeReturn)
                return
            const target = item && item.pressedByReturn === true ? item : root.defaultButton
            if (target && target.visible && target.enabled)
                target.press()
        }
    }

    Rectangle {
        anchors.fill: parent
        color: "#3a2a7a"
        opacity: 0.45
    }

    MouseArea {
        objectName: "touch_guard"
        anchors.fill: parent
        hoverEnabled: true
        acceptedButtons: Qt.AllButtons
        preventStealing: true
        onWheel: (wheel) => wheel.accepted = true
        Accessible.ignored: true
    }

    Rectangle {
        id: panel
        objectName: "panel"
        anchors.centerIn: parent
        width: root.panelWidth
        height: column.implicitHeight + 2 * root.padding
        radius: 40
        color: "#fffdf5"
        border.color: "#ff9a3c"
        border.width: 8

        Column {
            id: column
            x: root.padding
            y: root.padding
            width: root.contentWidth
            spacing: 24
        }
    }

    // The focus ring, placed on the control it rings.
    Rectangle {
        readonly property real gap: 7
        readonly property real depth: parent && parent.ringDepth !== undefined ? parent.ringDepth : 0
        readonly property real corner: parent && parent.ringRadius !== undefined ? parent.ringRadius
                                                                                 : Math.min(parent.width, parent.height) / 2
        objectName: "focus_ring"
        parent: root.ringed ? root.ringed : root
        visible: root.ringed !== null && root.keysOn
        x: -gap
        y: -gap
        width: parent.width + 2 * gap
        height: parent.height + depth + 2 * gap
        radius: corner + gap
        color: "transparent"
        border.color: "#3a2a7a"
        border.width: 5
    }
}
