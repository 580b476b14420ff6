#pragma once

#include "platform/file_area.h"
#include "platform/handle.h"
#include "platform/sound/sound_effects.h"

#include <QObject>
#include <QString>
#include <map>

class Clock;

// The app's one sound layer: named sound assets of the bundle (sounds/<name>.wav), each start a
// new playback of its own, so sounds overlap and never cut each other. A playback plays its
// asset `loops` times (0 and 1: once; ENDLESS: in effect for ever), at a volume from 0 to 1 that
// can change while it plays; the loops are the device's own, never restarts of ours. Each
// playback that ends by itself sends one ended() report: from the media's own end where the
// device reports it, else once its length has passed on the app clock. A device's end report
// counts only where the playback can have reached its end: never for an endless one, and not
// before half its length has passed (the clock ends it in its time). Stopping a playback (one,
// or all of them) sends no report.
//
// This base keeps the playbacks and their end times; an implementation makes the sound.
class Audio : public QObject, public SoundEffects {
    Q_OBJECT
public:
    using Playback = quint64; // 0: no playback
    static constexpr int ENDLESS = 2147483647;

    Audio(FileArea bundle, Clock& clock, QObject* parent = nullptr);
    ~Audio() override;

    // A new playback; 0 (with a trace line) when the name names no sound asset.
    Playback start(const QString& asset, int loops = 0, double volume = 1.0);
    void set_volume(Playback playback, double volume);
    void stop(Playback playback);
    // Every sound playing anywhere in the app.
    void stop_all();

    bool playing(Playback playback) const;
    int playing_count() const { return int(running_.size()); }
    double volume(Playback playback) const;
    QString asset_of(Playback playback) const;

    // Loads an asset ahead of its first start; false when it names no sound asset.
    bool preload(const QString& asset);
    // Length of one play of the asset in ms; -1 when it names no sound asset.
    qint64 duration_ms(const QString& asset);
    // Makes a sound file from outside the bundle (a download kept in the storage directory) the
    // asset of a name, in place of any earlier sound of that name; false (with a trace line)
    // when the file is not a PCM WAV. Bundle asset names have no "/", so a name with one never
    // hides a bundle asset.
    bool add_file(const QString& asset, const QString& file);

    // The interface sounds: once, at full volume.
    void play(const QString& asset) override { start(asset); }

    // The bundle path of an asset's sound file; "" for a name that could leave the folder.
    static QString relative_path(const QString& asset);
    // Length of a PCM WAV file's sound in ms, from its first format chunk's byte rate; -1 when it
    // is not one, or when that byte rate is not what its samples take (channels, sample size and
    // rate), so that a file cannot make its sound last longer or shorter than it plays.
    // By hand: Qt Multimedia gives a length only once a sound has loaded (QSoundEffect none); this reads the head.
    static qint64 wav_duration_ms(const QByteArray& head, qint64 file_size);

signals:
    void ended(Audio::Playback playback);

protected:
    // The implementation's part. begin() starts the sound of a new playback; halt() silences
    // one that was stopped or has ended (natural: it ended by itself, the tail may ring on).
    virtual void load(const QString& asset, const QString& file) { Q_UNUSED(asset); Q_UNUSED(file); }
    virtual void begin(Playback playback, const QString& asset, const QString& file, int loops, double volume) = 0;
    virtual void change_volume(Playback playback, double volume) = 0;
    virtual void halt(Playback playback, bool natural) = 0;
    // After stop_all: whatever still rings of playbacks that have ended falls silent too.
    virtual void silence() {}
    // The implementation heard the media of a playback end by itself.
    void media_ended(Playback playback);

    Clock& clock() { return clock_; }

private:
    struct Asset {
        QString file;
        qint64 duration_ms = -1;
    };
    struct Running {
        QString asset;
        double volume = 1.0;
        qint64 started_ms = 0;
        qint64 length_ms = -1; // all its loops; -1: endless
        Handle end;
    };
    static Asset read_asset(const QString& file);
    const Asset* asset(const QString& name);
    void finish(Playback playback);

    FileArea bundle_;
    Clock& clock_;
    Playback next_ = 1;
    std::map<QString, Asset> assets_;
    std::map<Playback, Running> running_;
};
