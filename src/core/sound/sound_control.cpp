/*
 * Holds one process-wide pointer to the sound back-end, not owned and null until installed;
 * camera_noise is silent without it.
 */
#include "core/sound/sound_control.h"

#include "platform/sound/sound_effects.h"

namespace {
SoundEffects*& effects()
{
    static SoundEffects* installed = nullptr;
    return installed;
}
} // namespace

void SoundControl::install(SoundEffects* e)
{
    effects() = e;
}

SoundEffects* SoundControl::installed()
{
    return effects();
}

void SoundControl::camera_noise()
{
    if (SoundEffects* e = effects())
        e->play(CAMERA_SFX);
}
