/*
 * Maps keys to factories and has them build a new game, with the bound services, on each request.
 */
#include "games/game_registry.h"

GameRegistry& GameRegistry::add(const QString& key, Factory factory)
{
    // Adding a key again replaces its factory.
    factories_[key] = std::move(factory);
    return *this;
}

QStringList GameRegistry::keys() const
{
    QStringList out;
    // The map is sorted, so keys come out in string order, not as added.
    for (const auto& [key, factory] : factories_)
        out << key;
    return out;
}

std::unique_ptr<Game> GameRegistry::make(const QString& key) const
{
    const auto found = factories_.find(key);
    return found == factories_.end() ? nullptr : found->second(services_);
}
