/*
 * Runs a round of star tapping. play resets the score, and each tap during play moves the star or,
 * at the target, ends the round and shows the panel. The tick only advances the spin.
 */
#include "games/template/template_game.h"

#include "games/random_source.h"
#include "platform/audio/audio.h"
#include "platform/clock.h"

void TemplateGame::init(const QString& language)
{
    welsh_ = language == u"cy";
    title_ = welsh_ ? QStringLiteral("Dal y seren!") : QStringLiteral("Catch the star!");
    button_ = welsh_ ? QStringLiteral("Chwarae") : QStringLiteral("Play");
    ticks_ = clock().every(TICK_MS, [this] { tick(); });
    emit changed();
}

void TemplateGame::endApp()
{
    ticks_.cancel();
    playing_ = false;
}

void TemplateGame::play()
{
    score_ = 0;
    playing_ = true;
    panel_visible_ = false;
    place_star();
}

void TemplateGame::tap_star()
{
    if (!playing_)
        return;
    audio().start(QStringLiteral("right"));
    // Counted before the test, so four taps move the star and the fifth falls through.
    if (++score_ < TARGET) {
        place_star();
        return;
    }
    playing_ = false;
    title_ = welsh_ ? QStringLiteral("Da iawn!") : QStringLiteral("Well done!");
    panel_visible_ = true;
    emit changed();
}

void TemplateGame::place_star()
{
    // Keeps a margin at both sides: x runs from 120 to GAME_WIDTH - 121.
    star_x_ = 120 + random().below(GAME_WIDTH - 240);
    star_y_ = 120 + random().below(GAME_HEIGHT - 240);
    emit changed();
}

void TemplateGame::tick()
{
    spin_ = (spin_ + (playing_ ? 6 : 1)) % 360;
    emit spun();
}
