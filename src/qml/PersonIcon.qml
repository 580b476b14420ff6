import QtQuick
import PibPictures 1.0

// A grown-up's sign-in picture, head and shoulders (tools/art/qml/PersonIcon.qml), fitted in
// the item and centred.
ArtPicture {
    implicitWidth: 100
    implicitHeight: 100
    name: "icon_person"
}
