import QtQuick
import "qrc:/pib/controls"

// The share options over the screen; for now only the way back to the stickers.
ModalPanel {
    id: root
    property var box
    shown: box ? box.shown : false

    BasicButtonView {
        objectName: "cancel_btn"
        anchors.horizontalCenter: parent.horizontalCenter
        width: Math.min(root.contentWidth, 300)
        button: root.box ? root.box.cancel_btn : null
    }
}
