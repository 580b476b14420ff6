/*
 * Holds one endless music playback: bgSound() starts another only when none was started yet or the
 * last has stopped.
 */
#include "games/wackaweed/all_sounds.h"

AllSounds::AllSounds(Audio& audio, QObject* parent) : QObject(parent), audio_(audio) {}

void AllSounds::bgSound()
{
    if (music_ == 0 || !audio_.playing(music_))
        music_ = audio_.start(SONG, Audio::ENDLESS);
}
