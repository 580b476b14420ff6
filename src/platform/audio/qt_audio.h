#pragma once

#include "platform/audio/audio.h"

#include <map>
#include <memory>

class QSoundEffect;

// Audio on QSoundEffect: one effect per playback, so starts never cut each other, and one idle
// effect per asset that keeps its sound loaded. Where the device reports an effect's end, that
// ends the playback; where it does not (no sound device: QSoundEffect then plays without error
// and never stops), the asset's length on the app clock does. The tail of a playback that ended
// on the clock is left to ring for a moment before its effect is released.
class QtAudio : public Audio {
    Q_OBJECT
public:
    static constexpr int TAIL_MS = 400;

    QtAudio(FileArea bundle, Clock& clock, QObject* parent = nullptr);
    ~QtAudio() override;

    // The effect of a running playback (nullptr when none), for tests.
    const QSoundEffect* effect(Playback playback) const;

protected:
    void load(const QString& asset, const QString& file) override;
    void begin(Playback playback, const QString& asset, const QString& file, int loops, double volume) override;
    void change_volume(Playback playback, double volume) override;
    void halt(Playback playback, bool natural) override;
    void silence() override;

private:
    void release();

    struct Ringing {
        std::unique_ptr<QSoundEffect> effect;
        Handle release;
    };
    std::map<QString, std::unique_ptr<QSoundEffect>> loaded_;
    std::map<Playback, std::unique_ptr<QSoundEffect>> effects_;
    std::map<Playback, Ringing> ringing_;
};
