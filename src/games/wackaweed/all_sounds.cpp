/*
 * Restarts the song when the playback bgSound last started ends; the ends of effects are ignored.
 */
#include "games/wackaweed/all_sounds.h"

AllSounds::AllSounds(Audio& audio, QObject* parent) : QObject(parent), audio_(audio)
{
    connect(&audio_, &Audio::ended, this, [this](Audio::Playback ended) {
        if (ended != 0 && ended == music_)
            bgSound();
    });
}

void AllSounds::bgSound()
{
    music_ = audio_.start(SONG);
}
