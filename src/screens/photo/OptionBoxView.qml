import QtQuick
import "qrc:/pib/controls"
import "qrc:/pib/qml"

// The share options over the screen: two big picture buttons side by side, save the photo
// (to the gallery) and send it by e-mail, and the way back to the stickers below them.
ModalPanel {
    id: root
    // The current language's texts (the screen's words): the tiles show only pictures.
    property var words: ({})
    shown: box ? box.shown : false
    Accessible.name: words.share_tab_name || ""
    panelWidth: Math.min(width - 64, 520)

    Style { id: theme }

    Row {
        anchors.horizontalCenter: parent.horizontalCenter
        spacing: 32
        SectionButton {
            objectName: "save_btn"
            width: 190
            height: 198
            face: theme.sections.game.face
            edge: theme.sections.game.edge
            button: root.box ? root.box.save_btn : null
            accessibleName: root.words.save_photo_name || ""
            SaveIcon { anchors.fill: parent }
        }
        SectionButton {
            objectName: "email_btn"
            width: 190
            height: 198
            face: theme.sections.video.face
            edge: theme.sections.video.edge
            button: root.box ? root.box.email_btn : null
            accessibleName: root.words.email_friend_title || ""
            MailIcon { anchors.fill: parent }
        }
    }

    BasicButtonView {
        objectName: "cancel_btn"
        anchors.horizontalCenter: parent.horizontalCenter
        width: Math.min(root.contentWidth, 300)
        button: root.box ? root.box.cancel_btn : null
    }
}
