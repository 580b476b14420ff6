import QtQuick
import PibPictures 1.0

// A round television with a play triangle (tools/art/qml/TvIcon.qml), fitted in the item and centred.
ArtPicture {
    implicitWidth: 100
    implicitHeight: 100
    name: "icon_tv"
}
