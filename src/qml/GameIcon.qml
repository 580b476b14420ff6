import QtQuick
import PibPictures 1.0

// A game pad (tools/art/qml/GameIcon.qml), fitted in the item and centred.
ArtPicture {
    implicitWidth: 100
    implicitHeight: 100
    name: "icon_game"
}
