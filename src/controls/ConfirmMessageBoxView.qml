import QtQuick

// A ConfirmMessageBox: title, text and one ok button.
// Place it over the screen: ConfirmMessageBoxView { box: screen.confirm_box } (it fills its parent).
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
    BasicButtonView {
        id: okButton
        objectName: "ok_btn"
        anchors.horizontalCenter: parent.horizontalCenter
        width: Math.min(root.contentWidth, 300)
        button: root.box ? root.box.ok_btn : null
    }
}
