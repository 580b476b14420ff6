import QtQuick
import PibPictures 1.0

// A chunky camera (tools/art/qml/CameraIcon.qml), fitted in the item and centred.
ArtPicture {
    implicitWidth: 100
    implicitHeight: 100
    name: "icon_camera"
}
