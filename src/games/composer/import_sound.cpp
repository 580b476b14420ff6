/*
 * Maps sound names to assets and plays them through the audio layer. setup_sounds must run first:
 * it fills sounds_ in the order of names(), and play_sound finds the position in one list to read
 * the other.
 */
#include "games/composer/import_sound.h"

const QStringList& ImportSound::names()
{
    static const QStringList table{
        QStringLiteral("rumpo_fast_sound"),  QStringLiteral("rumpo_slow_sound"),  QStringLiteral("rumpo_sound"),
        QStringLiteral("pib_fast_sound"),    QStringLiteral("pib_slow_sound"),    QStringLiteral("pib_sound"),
        QStringLiteral("fizzo_fast_sound"),  QStringLiteral("fizzo_slow_sound"),  QStringLiteral("fizzo_sound"),
        QStringLiteral("oska_fast_sound"),   QStringLiteral("oska_slow_sound"),   QStringLiteral("oska_sound"),
        QStringLiteral("dunsel_fast_sound"), QStringLiteral("dunsel_slow_sound"), QStringLiteral("dunsel_sound"),
        VOICE_OVER};
    return table;
}

ImportSound::ImportSound(Audio& audio, QObject* parent) : QObject(parent), audio_(audio) {}

QString ImportSound::voice_over_asset(const QString& language)
{
    return VOICE_OVER + (language == u"en" ? QStringLiteral("_en") : QStringLiteral("_cy"));
}

void ImportSound::setup_sounds(const QString& language)
{
    sounds_.clear();
    for (const QString& name : names()) {
        const QString asset = name == VOICE_OVER ? voice_over_asset(language) : name;
        // Each pass overwrites warm_up_, so it ends up holding the last playback, the voice-over,
        // the only one of these that cleanup stops.
        warm_up_ = audio_.start(asset, 1, 0.0);
        sounds_ << asset;
    }
}

void ImportSound::play_sound(const QString& name)
{
    const qsizetype at = names().indexOf(name);
    // The second test covers a call before setup_sounds, when sounds_ is still empty.
    if (at < 0 || at >= sounds_.size())
        return;
    current_ = audio_.start(sounds_.at(at), 1, 1.0);
}

void ImportSound::cleanup()
{
    audio_.stop(current_);
    audio_.stop(warm_up_);
}
