import QtQuick
import PibControls
import "qrc:/pib/qml"

// A show: its title bar video_title and its videos (VideoInfo) at their tops.
ListHolderItem {
    id: root
    objectName: "VideoHolder"

    Style { id: theme }

    ListTitleBar {
        objectName: "video_title"
        title: root.holder.title
        face: theme.sections.video.face
        edge: theme.sections.video.edge
    }

    // Made while they reach into the window.
    WindowedRepeater {
        model: root.holder.entries
        delegate: VideoInfo {}
        windowTop: root.windowTop
        windowHeight: root.windowHeight
        itemHeight: 210 // VideoInfo's height
        shownProperty: "visible"
        layout: root.stacking
    }
}
