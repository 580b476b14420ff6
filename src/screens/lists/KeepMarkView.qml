import QtQuick
import QtQuick.Shapes
import "qrc:/pib/qml"

// Draws a KeepMark on a song's thumbnail: an arrow into a tray on a white disc to keep the song;
// a ring filling round it while the song comes (paler while it waits, orange once it stopped);
// a green disc with a tick once the song is on the device. One touch target of 88 × 88, named
// for screen readers by the mark.
Item {
    id: root
    property var mark
    readonly property string state_: mark ? mark.state : "keep"
    readonly property real share: mark ? mark.progress : 0
    readonly property bool kept: state_ === "kept"

    width: theme.touchMin
    height: theme.touchMin

    Style { id: theme }

    Accessible.role: Accessible.Button
    Accessible.name: mark ? mark.mark_name : ""
    Accessible.onPressAction: if (root.mark) root.mark.click()

    Rectangle {
        id: disc
        anchors.centerIn: parent
        width: 68
        height: 68
        radius: width / 2
        color: root.kept ? theme.sections.game.face : "#f2ffffff"
        border.color: root.kept ? theme.sections.game.edge : theme.sections.video.edge
        border.width: 3
    }

    // The ring: its track, then the share of the song on the device.
    Shape {
        anchors.fill: disc
        visible: root.state_ === "downloading" || root.state_ === "waiting" || root.state_ === "paused"
        ShapePath {
            strokeColor: "#d6e9f7"
            strokeWidth: 7
            fillColor: "transparent"
            capStyle: ShapePath.RoundCap
            PathAngleArc { centerX: 34; centerY: 34; radiusX: 28; radiusY: 28; startAngle: 0; sweepAngle: 360 }
        }
        ShapePath {
            strokeColor: root.state_ === "paused" ? theme.pibBeak : theme.sections.game.face
            strokeWidth: 7
            fillColor: "transparent"
            capStyle: ShapePath.RoundCap
            PathAngleArc {
                centerX: 34; centerY: 34; radiusX: 28; radiusY: 28
                startAngle: -90
                sweepAngle: Math.max(2, 360 * Math.min(1, root.share))
            }
        }
    }

    // Down into the tray.
    Shape {
        anchors.fill: disc
        visible: !root.kept
        opacity: root.state_ === "waiting" ? 0.5 : 1
        ShapePath {
            strokeColor: theme.sections.video.edge
            strokeWidth: 5
            fillColor: "transparent"
            capStyle: ShapePath.RoundCap
            joinStyle: ShapePath.RoundJoin
            PathSvg { path: "M 34 18 L 34 40 M 25 32 L 34 41 L 43 32 M 22 46 L 22 50 L 46 50 L 46 46" }
        }
    }

    // On the device: a tick.
    Shape {
        anchors.fill: disc
        visible: root.kept
        ShapePath {
            strokeColor: "white"
            strokeWidth: 7
            fillColor: "transparent"
            capStyle: ShapePath.RoundCap
            joinStyle: ShapePath.RoundJoin
            PathSvg { path: "M 21 35 L 30 44 L 47 25" }
        }
    }

    MouseArea {
        objectName: "touch"
        anchors.fill: parent
        enabled: root.mark ? root.mark.enabled : false
        cursorShape: root.mark ? root.mark.cursor_shape : Qt.ArrowCursor
        onClicked: if (root.mark) root.mark.click()
    }
}
