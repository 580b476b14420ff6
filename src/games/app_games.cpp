/*
 * Builds the registry of the app's games from one fixed table that pairs each key with a factory.
 * The key list reads the same table, so the two cannot drift apart.
 */
#include "games/ballgame/ball_game.h"
#include "games/composer/presenters_composer.h"
#include "games/drumkit/drumkit.h"
#include "games/game_registry.h"
#include "games/pond/musical_pond.h"
#include "games/wackaweed/wackaweed.h"

namespace {
template <class G>
GameRegistry::Factory make()
{
    // The lambda holds no state; a game is built only when the factory is called with its
    // services.
    return [](const GameServices& s) { return std::make_unique<G>(s); };
}

// One line per game, in the order the tour shows them.
const std::vector<std::pair<QString, GameRegistry::Factory>>& built_in()
{
    static const std::vector<std::pair<QString, GameRegistry::Factory>> games{
        {Wackaweed::KEY, make<Wackaweed>()},
        {BallGame::KEY, make<BallGame>()},
        {Drumkit::KEY, make<Drumkit>()},
        {MusicalPond::KEY, make<MusicalPond>()},
        {PresentersComposer::KEY, make<PresentersComposer>()},
    };
    return games;
}
} // namespace

GameRegistry app_games(GameServices services)
{
    GameRegistry games(services);
    for (const auto& [key, factory] : built_in())
        games.add(key, factory);
    return games;
}

QStringList app_game_keys()
{
    QStringList keys;
    for (const auto& entry : built_in())
        keys << entry.first;
    return keys;
}
