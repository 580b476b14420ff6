import QtQuick
import PibControls
import "qrc:/pib/qml"

// A category: its title bar story_title and its e-books (StoryInfo) at their tops.
ListHolderItem {
    id: root
    objectName: "StoryHolder"

    Style { id: theme }

    ListTitleBar {
        objectName: "story_title"
        title: root.holder.title
        face: theme.sections.story.face
        edge: theme.sections.story.edge
    }

    // Made while they reach into the window.
    WindowedRepeater {
        model: root.holder.entries
        delegate: StoryInfo {}
        windowTop: root.windowTop
        windowHeight: root.windowHeight
        itemHeight: 276 // StoryInfo's height
        shownProperty: "parts_visible"
        layout: root.stacking
    }
}
