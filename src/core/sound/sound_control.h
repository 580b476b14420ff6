#pragma once

#include <QString>

class SoundEffects;

// The interface sounds: three silent calls and the photo booth's camera sound.
// The back-end is installed once by the app (nullptr: everything silent).
class SoundControl {
public:
    static inline const QString CAMERA_SFX = QStringLiteral("cameraSFX");

    static void install(SoundEffects* effects);
    static SoundEffects* installed();

    // Silent: they do nothing.
    static void random_noise() {}
    static void success_noise() {}
    static void fail_noise() {}
    // Plays cameraSFX once at full volume; an earlier camera sound still sounding goes on.
    static void camera_noise();

    SoundControl() = delete;
};
