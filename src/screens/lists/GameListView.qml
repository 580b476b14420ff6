import QtQuick
import "qrc:/pib/qml"

// Draws a ScreenSelectionGame: one GameHolder per game in game_holder_mc, msg_box on top.
CatalogueListView {
    containerName: "game_holder_mc"
    face: theme.sections.game.face
    edge: theme.sections.game.edge
    badge: Component { GameIcon {} }
    holderDelegate: Component { GameHolder {} }

    Style { id: theme }
}
