import QtQuick

// A SimpleMessageBox: title, text, and the cancel and ok buttons side by side.
// Place it over the screen: SimpleMessageBoxView { box: screen.msg_box } (it fills its parent).
ModalPanel {
    id: root
    shown: box ? box.shown : false
    defaultButton: okButton
    Accessible.name: box ? box.msg_title : ""

    BoxText {
        objectName: "msg_title"
        text: root.box ? root.box.msg_title : ""
        font.pixelSize: 40
        font.bold: true
    }
    BoxText {
        objectName: "msg_txt"
        text: root.box ? root.box.msg_txt : ""
        visible: text !== ""
    }
    Row {
        spacing: 24
        BasicButtonView {
            objectName: "cancel_btn"
            width: (root.contentWidth - 24) / 2
            button: root.box ? root.box.cancel_btn : null
        }
        BasicButtonView {
            id: okButton
            objectName: "ok_btn"
            width: (root.contentWidth - 24) / 2
            button: root.box ? root.box.ok_btn : null
        }
    }
}
