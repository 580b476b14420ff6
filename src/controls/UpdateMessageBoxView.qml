import QtQuick

// An UpdateMessageBox: title, text, the spinner and the progress line.
// Place it over the stage: UpdateMessageBoxView { box: update_box } (it fills its parent).
ModalPanel {
    id: root
    shown: box ? box.shown : false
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
    LoadingSpinView {
        objectName: "loading_arrow"
        anchors.horizontalCenter: parent.horizontalCenter
        width: 140
        height: 140
        spin: root.box ? root.box.loading_arrow : null
    }
    BoxText {
        objectName: "msg_txt2"
        // Keeps its line while empty so the panel does not jump.
        text: root.box ? root.box.msg_txt2 : ""
        height: Math.max(implicitHeight, font.pixelSize * 1.4)
        font.pixelSize: 26
        font.italic: true
    }
}
