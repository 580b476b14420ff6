import QtQuick
import "qrc:/pib/qml"

// Draws a ScreenSelectionGame: one GameHolder per game in game_holder_mc, msg_box on top.
CatalogueListView {
    id: list
    containerName: "game_holder_mc"
    face: theme.sections.game.face
    edge: theme.sections.game.edge
    badge: Component { GameIcon {} }
    holderDelegate: Component { GameHolder {} }

    Style { id: theme }

    // Cards are made only as they come into view, yet the stack needs every card's height from
    // the start: one hidden card takes each game in turn and reports its height.
    Component {
        id: measuring
        GameHolder { visible: false }
    }
    Connections {
        target: list.screen
        function onHolders_changed() {
            const holders = list.screen.holders
            if (holders.length === 0)
                return
            const card = measuring.createObject(list, { modelData: holders[0] })
            for (let i = 0; i < holders.length; ++i) {
                card.modelData = holders[i]
                holders[i].set_own_height(card.ownHeight)
            }
            card.destroy()
        }
    }
}
