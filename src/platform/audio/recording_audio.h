#pragma once

#include "platform/audio/audio.h"

#include <QStringList>

// Audio that makes no sound and writes down what it is asked, for tests and for machines
// without a sound device. Ends come from the assets' lengths on the app clock, or from
// media_end(), which plays the part of a device reporting an end.
class RecordingAudio : public Audio {
    Q_OBJECT
public:
    using Audio::Audio;

    // "start hit_1 1 1.00", "volume 3 0.50", "stop 3"; playbacks by number.
    QStringList calls;
    // The asset of every start, in order.
    QStringList started;

    void media_end(Playback playback) { media_ended(playback); }
    int starts_of(const QString& asset) const { return int(started.count(asset)); }

protected:
    void begin(Playback playback, const QString& asset, const QString&, int loops, double volume) override
    {
        started << asset;
        calls << QStringLiteral("start %1 %2 %3 #%4").arg(asset).arg(loops).arg(volume, 0, 'f', 2).arg(playback);
    }
    void change_volume(Playback playback, double volume) override
    {
        calls << QStringLiteral("volume #%1 %2").arg(playback).arg(volume, 0, 'f', 2);
    }
    void halt(Playback playback, bool natural) override
    {
        calls << QStringLiteral("%1 #%2").arg(natural ? QStringLiteral("end") : QStringLiteral("stop")).arg(playback);
    }
};
