import QtQuick

// Draws an IOSScrollArea in its layout (this view's parent, whose coordinates are the area's):
// the children of this view are the content, clipped to the area's mask and placed where the
// area's item is; the thumbs go on top. Every press, move and release on the whole window is
// passed on to the area, in the layout's coordinates; the content's own buttons still get them.
Item {
    id: root
    property var area
    default property alias content: holder.data
    readonly property var item: area ? area.item : null
    readonly property var mask: area ? area.mask : ({ x: 0, y: 0, width: 0, height: 0 })

    x: area ? area.x : 0
    y: area ? area.y : 0
    width: area ? area.w : 0
    height: area ? area.h : 0

    Item {
        objectName: "mask"
        clip: true
        x: root.mask.x - root.x
        y: root.mask.y - root.y
        width: root.mask.width
        height: root.mask.height

        Item {
            id: holder
            objectName: "content"
            x: root.item ? root.item.x - root.mask.x : 0
            y: root.item ? root.item.y - root.mask.y : 0
            width: root.item ? root.item.width : 0
            height: root.item ? root.item.height : 0
        }
    }

    ScrollThumbView {
        objectName: "vertical_thumb"
        thumb: root.area ? root.area.vertical_thumb : null
        originX: root.x
        originY: root.y
    }
    ScrollThumbView {
        objectName: "horizontal_thumb"
        thumb: root.area ? root.area.horizontal_thumb : null
        originX: root.x
        originY: root.y
    }

    // The stage listener: a passive watcher over the whole window that takes no grab.
    Item {
        parent: root.Window.contentItem
        anchors.fill: parent
        z: 1e6
        Accessible.ignored: true

        PointHandler {
            id: finger
            function forward(kind) {
                if (!root.area || !root.parent)
                    return
                const p = root.parent.mapFromItem(null, finger.point.scenePosition.x, finger.point.scenePosition.y)
                if (kind === "press")
                    root.area.press(p.x, p.y)
                else if (kind === "move")
                    root.area.move(p.x, p.y)
                else
                    root.area.release(p.x, p.y)
            }
            onActiveChanged: forward(active ? "press" : "release")
            onPointChanged: if (active) forward("move")
            onCanceled: forward("release")
        }
    }
}
