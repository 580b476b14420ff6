import QtQuick
import QtQuick.Shapes

// Draws a FreeTransformManager's frame in its container's coordinates: the border and the four
// corner handles over the active sticker (the box itself is invisible), and the debug overlay
// when it is switched on. Touches are the container's business, not this view's.
Item {
    id: root
    property var manager
    readonly property var handles: manager ? manager.handles : []
    readonly property bool framed: manager !== null && manager.box_width > 0 && handles.length === 4

    visible: manager !== null && manager.visible && manager.in_container
    z: manager ? manager.z : 0

    Item {
        objectName: "fts_handles"
        anchors.fill: parent
        visible: root.framed && root.manager.handles_visible
        opacity: root.manager ? root.manager.handles_opacity : 1

        Shape {
            objectName: "fts_border"
            anchors.fill: parent
            ShapePath {
                strokeWidth: root.manager ? root.manager.boundingBoxOutlineThickness : 2
                strokeColor: root.manager ? root.manager.boundingBoxOutlineColor : "#5555ff"
                fillColor: "transparent"
                joinStyle: ShapePath.MiterJoin
                startX: root.framed ? root.handles[0].x : 0
                startY: root.framed ? root.handles[0].y : 0
                PathLine { x: root.framed ? root.handles[1].x : 0; y: root.framed ? root.handles[1].y : 0 }
                PathLine { x: root.framed ? root.handles[2].x : 0; y: root.framed ? root.handles[2].y : 0 }
                PathLine { x: root.framed ? root.handles[3].x : 0; y: root.framed ? root.handles[3].y : 0 }
                PathLine { x: root.framed ? root.handles[0].x : 0; y: root.framed ? root.handles[0].y : 0 }
            }
        }

        Repeater {
            model: root.framed ? 4 : 0
            Rectangle {
                objectName: "fts_handle"
                width: 12
                height: 12
                x: root.handles[index].x - width / 2
                y: root.handles[index].y - height / 2
                rotation: root.manager.handle_rotation
                color: "#222244"
                Rectangle {
                    anchors.centerIn: parent
                    width: 10
                    height: 10
                    color: "white"
                }
            }
        }
    }

    // The debug overlay: guide lines of a handle drag and the three track points.
    Item {
        id: debug
        anchors.fill: parent
        visible: root.manager !== null && root.manager.showInterestingStuff
        readonly property var lines: root.manager ? root.manager.guide_lines : []
        readonly property bool drawn: lines.length === 4
        function at(i) { return drawn ? lines[i] : Qt.point(0, 0) }
        Shape {
            anchors.fill: parent
            visible: debug.drawn
            opacity: 0.6
            ShapePath {
                strokeWidth: 3
                strokeColor: "#3a2a7a"
                fillColor: "transparent"
                startX: debug.at(0).x
                startY: debug.at(0).y
                PathLine { x: debug.at(1).x; y: debug.at(1).y }
                PathMove { x: debug.at(2).x; y: debug.at(2).y }
                PathLine { x: debug.at(3).x; y: debug.at(3).y }
            }
        }
        Repeater {
            model: root.manager ? root.manager.track_points : []
            Item {
                x: modelData.position.x
                y: modelData.position.y
                Rectangle {
                    x: -3
                    y: -3
                    width: 6
                    height: 6
                    radius: 3
                    color: "#222244"
                }
                Text {
                    x: 8
                    y: 11
                    text: modelData.label
                    font.pixelSize: 12
                    color: "#222244"
                }
            }
        }
    }
}
