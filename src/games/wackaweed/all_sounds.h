#pragma once

#include "platform/audio/audio.h"

#include <QObject>

// The weed game's sounds. Each call starts a new playback, so an effect never cuts the one
// before it; the background music is one endless loop of the device, for the game's whole life.
class AllSounds : public QObject {
    Q_OBJECT
public:
    static inline const QString HIT = QStringLiteral("hit_1");
    static inline const QString RIGHT = QStringLiteral("right");
    static inline const QString WRONG = QStringLiteral("wrong");
    static inline const QString SONG = QStringLiteral("song");

    explicit AllSounds(Audio& audio, QObject* parent = nullptr);

    void hitSound() { audio_.start(HIT); }
    void rightSound() { audio_.start(RIGHT); }
    void wrongSound() { audio_.start(WRONG); }
    // Starts the music, unless it is playing already.
    void bgSound();

private:
    Audio& audio_;
    Audio::Playback music_ = 0;
};
