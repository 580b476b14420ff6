import QtQuick
import PibPictures 1.0

// Pib, the app's mascot (tools/art/qml/Pib.qml): drawn in a 200 × 200 box that fits the item,
// centred. `waving` lifts the right wing.
ArtPicture {
    property bool waving: false
    implicitWidth: 200
    implicitHeight: 200
    name: waving ? "pib_waving" : "pib"
}
