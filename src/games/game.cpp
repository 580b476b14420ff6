/*
 * Holds a game's services and key, with an empty default for control names.
 */
#include "games/game.h"

Game::Game(const GameServices& services, QString key, QObject* parent)
    : QObject(parent), services_(services), key_(std::move(key))
{
}

QString Game::control_name(const QString&, const QString&) const
{
    return {};
}

QUrl Game::art() const
{
    // The closing slash makes picture names resolve inside the folder.
    return services_.pictures.resolved(QUrl(key_ + QStringLiteral("/")));
}
