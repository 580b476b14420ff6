import QtQuick
import PibPictures 1.0

// Draws a TransformSprite: its picture at its natural size, through its transform, stacked by
// its place in the container. A sprite out of its container is not drawn.
FrameView {
    property var sprite
    objectName: "sticker"
    width: sprite ? sprite.natural_width : 0
    height: sprite ? sprite.natural_height : 0
    visible: sprite !== null && sprite.in_container
    z: sprite ? sprite.z : 0
    picture: sprite ? sprite.picture : undefined
    transform: Matrix4x4 { matrix: sprite ? sprite.matrix : Qt.matrix4x4() }
}
