#pragma once

#include <QString>
#include <QStringList>

// Plays named short sound assets once, at full volume: what the interface sounds need of the
// app's sound layer (platform/audio/audio.h).
class SoundEffects {
public:
    virtual ~SoundEffects() = default;
    virtual void play(const QString& asset) = 0;
};

// Records every play; for tests.
class RecordingSoundEffects : public SoundEffects {
public:
    void play(const QString& asset) override { plays << asset; }
    QStringList plays;
};
