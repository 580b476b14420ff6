#pragma once

#include "games/game.h"

#include <QStringList>
#include <functional>
#include <map>
#include <memory>

// Game keys and the factories that make their games. The host asks make(key) and passes
// nothing: a game's services are bound here.
class GameRegistry {
public:
    using Factory = std::function<std::unique_ptr<Game>(const GameServices&)>;

    explicit GameRegistry(GameServices services) : services_(services) {}

    GameRegistry& add(const QString& key, Factory factory);

    bool has(const QString& key) const { return factories_.count(key) > 0; }
    QStringList keys() const;
    // nullptr for a key that names no game here.
    std::unique_ptr<Game> make(const QString& key) const;

private:
    GameServices services_;
    std::map<QString, Factory> factories_;
};

// The games built into the app, and their keys in the order they were added.
GameRegistry app_games(GameServices services);
QStringList app_game_keys();
