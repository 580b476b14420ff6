import QtQuick
import PibPictures 1.0
import "qrc:/pib/controls"
import "qrc:/pib/qml"

// Draws a ScreenIntro on the 640 × 960 stage: sign-in, welcome-back line and language toggle
// along the top, the promo carousel, the four section tiles, and Pib waving on the hill; the
// sign-in dialog and the sign-out question over it all. The pictures are ArtPicture's own and
// the boxes are read when first shown: every type this file names is read before its first frame.
Item {
    id: root
    property var screen
    // Names of the picture-only tiles, in the current language.
    readonly property var words: screen ? screen.words : ({})
    anchors.fill: parent

    Style { id: theme }

    // signin_btn: the person and the label ("sign in", or "sign out" while signed in).
    SectionButton {
        objectName: "signin_btn"
        x: 16
        y: 14
        width: 204
        height: 104
        face: theme.sections.plain.face
        edge: theme.sections.plain.edge
        button: root.screen ? root.screen.signin_btn : null
        Row {
            anchors.centerIn: parent
            spacing: 4
            ArtPicture {
                name: "icon_person"
                anchors.verticalCenter: parent.verticalCenter
                width: 50
                height: 50
            }
            FitText {
                objectName: "btn_txt"
                anchors.verticalCenter: parent.verticalCenter
                width: 124
                text: root.screen ? root.screen.signin_btn.btn_txt : ""
                sizeTexts: root.screen ? root.screen.signin_btn.size_texts : []
                color: theme.ink
                fullPixelSize: 28
                minimumPixelSize: 16
                wrapMode: Text.Wrap
                maximumLineCount: 2
                // Andika's own spacing is more than half a line again: two lines closer.
                lineHeight: 0.8
                height: 76
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
            }
        }
    }

    // welcome_back_mc: a speech bubble between the two top buttons.
    Rectangle {
        id: bubble
        objectName: "welcome_back_mc"
        readonly property var clip: root.screen ? root.screen.welcome_back_mc : null
        visible: clip ? clip.visible : false
        x: 230
        y: 22
        width: 196
        height: 88
        radius: 24
        color: theme.paper
        border.color: theme.sections.plain.face
        border.width: 4

        // Made when shown: a label costs its font even while hidden.
        Loader {
            anchors.fill: parent
            anchors.margins: 12
            active: parent.visible
            sourceComponent: FitText {
                objectName: "btn_txt"
                text: bubble.clip ? bubble.clip.btn_txt : ""
                sizeTexts: bubble.clip ? bubble.clip.size_texts : []
                color: theme.ink
                fullPixelSize: 24
                minimumPixelSize: 12
                wrapMode: Text.Wrap
                maximumLineCount: 2
                lineHeight: 0.8
                elide: Text.ElideRight
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
            }
        }
        // Takes the pointer while shown, without an action.
        MouseArea {
            anchors.fill: parent
            enabled: parent.clip ? parent.clip.mouse_enabled : false
            Accessible.ignored: true
        }
    }

    BasicButtonView {
        objectName: "lang_btn"
        x: root.width - 16 - width
        y: 18
        width: 182
        height: 96
        fontPixelSize: 34
        button: root.screen ? root.screen.lang_btn : null
    }

    PromoView {
        objectName: "promo_mc"
        x: 0
        y: 128
        promo: root.screen ? root.screen.promo_mc : null
    }

    Row {
        objectName: "sections"
        x: 16
        y: 580
        spacing: 16

        SectionButton {
            objectName: "photo_btn"
            width: 140
            height: 160
            opacity: root.screen ? root.screen.photo_opacity : 1
            face: theme.sections.photo.face
            edge: theme.sections.photo.edge
            button: root.screen ? root.screen.photo_btn : null
            accessibleName: root.words.photo_section_name || ""
            ArtPicture {
                anchors.fill: parent
                name: "icon_camera"
            }
        }
        SectionButton {
            objectName: "video_btn"
            width: 140
            height: 160
            face: theme.sections.video.face
            edge: theme.sections.video.edge
            button: root.screen ? root.screen.video_btn : null
            accessibleName: root.words.video_section_name || ""
            ArtPicture {
                anchors.fill: parent
                name: "icon_tv"
            }
        }
        SectionButton {
            objectName: "game_btn"
            width: 140
            height: 160
            face: theme.sections.game.face
            edge: theme.sections.game.edge
            button: root.screen ? root.screen.game_btn : null
            accessibleName: root.words.game_section_name || ""
            ArtPicture {
                anchors.fill: parent
                name: "icon_game"
            }
        }
        SectionButton {
            objectName: "story_btn"
            width: 140
            height: 160
            face: theme.sections.story.face
            edge: theme.sections.story.edge
            button: root.screen ? root.screen.story_btn : null
            accessibleName: root.words.story_section_name || ""
            ArtPicture {
                anchors.fill: parent
                name: "icon_book"
            }
        }
    }

    // Pib on the hill, with a soft shadow under the feet.
    Rectangle {
        x: 250
        y: 935
        width: 140
        height: 18
        radius: 9
        color: "#30203a6b"
    }
    ArtPicture {
        objectName: "pib"
        x: 220
        y: 750
        width: 200
        height: 200
        name: "pib_waving"
    }

    BoxLoader {
        z: 20
        box: root.screen ? root.screen.login_box : null
        view: "qrc:/pib/controls/login/LoginMessageBoxView.qml"
        viewName: "login_box"
    }
    BoxLoader {
        z: 21
        box: root.screen ? root.screen.msg_box : null
        view: "qrc:/pib/controls/SimpleMessageBoxView.qml"
        viewName: "msg_box"
    }
}
