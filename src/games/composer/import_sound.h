#pragma once

#include "platform/audio/audio.h"

#include <QObject>
#include <QStringList>

// The composer's sound table: sixteen sounds by name in a fixed order, the fifteen notes (three
// recordings per character: normal, fast and slow tempo) and the voice-over. Building it starts
// each sound once silently, to have it loaded before it is needed. Every start is a playback of
// its own, so the notes of a column sound together over the ones before them.
class ImportSound : public QObject {
    Q_OBJECT
public:
    static inline const QString VOICE_OVER = QStringLiteral("voice_over");
    // The table's names, in order.
    static const QStringList& names();

    ImportSound(Audio& audio, QObject* parent = nullptr);

    // Builds the table: each name's sound is made and started once at volume 0. The voice-over
    // is the one of the language ("en" English, anything else Welsh).
    void setup_sounds(const QString& language);
    // Starts the named sound at full volume and keeps it as the current playback; a name not in
    // the table does nothing.
    void play_sound(const QString& name);
    // Stops the current playback and the warm-up playback.
    void cleanup();

    // The sound asset at each position of the table (empty before setup_sounds).
    const QStringList& sounds() const { return sounds_; }
    Audio::Playback current() const { return current_; }
    Audio::Playback warm_up() const { return warm_up_; }

    static QString voice_over_asset(const QString& language);

private:
    Audio& audio_;
    QStringList sounds_;
    Audio::Playback current_ = 0;
    Audio::Playback warm_up_ = 0;
};
