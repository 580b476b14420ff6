import QtQuick
import PibPictures 1.0

// An open picture book (tools/art/qml/BookIcon.qml), fitted in the item and centred.
ArtPicture {
    implicitWidth: 100
    implicitHeight: 100
    name: "icon_book"
}
