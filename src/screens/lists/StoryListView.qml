import QtQuick
import "qrc:/pib/qml"

// Draws a ScreenSelectionStory: the categories in story_holder_mc, msg_box on top.
CatalogueListView {
    containerName: "story_holder_mc"
    face: theme.sections.story.face
    edge: theme.sections.story.edge
    badge: Component { BookIcon {} }
    holderDelegate: Component { StoryHolder {} }

    Style { id: theme }
}
