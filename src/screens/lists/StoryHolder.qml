import QtQuick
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

    Repeater {
        model: root.holder.entries
        delegate: StoryInfo {}
    }
}
