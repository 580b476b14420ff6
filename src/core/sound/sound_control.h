#pragma once

#include "core/background.h"
#include "platform/audio/audio.h"
#include "platform/file_area.h"
#include "platform/handle.h"

#include <QObject>
#include <QString>
#include <memory>
#include <map>

class Http;
class SoundEffects;
struct HttpResult;

// The interface sounds (static: three silent calls and the photo booth's camera sound), and a
// player with three named playbacks, music, effects and talking, each with a status and an end
// event (an instance). The static back-end is installed once by the app (nullptr: silent).
class SoundControl : public QObject {
    Q_OBJECT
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

    // The player.
    static inline const QString MUSIC_COMPLETE = QStringLiteral("music_complete");
    static inline const QString SOUND_COMPLETE = QStringLiteral("sound_complete");
    static inline const QString TALKING_COMPLETE = QStringLiteral("talking_complete");
    static inline const QString IMPORT_LOADED = QStringLiteral("import_loaded");
    static inline const QString STILL_PLAYING = QStringLiteral("still_playing");
    static inline const QString NOT_PLAYING = QStringLiteral("not_playing");
    // Imported music is PCM WAV, which runs large: about 10 MB a minute in stereo.
    static constexpr qint64 DEFAULT_MAX_BYTES = 32 * 1024 * 1024;

    struct Services {
        Audio& audio;
        Http& http;          // the app's, with its timeout and deadline
        FileArea storage;    // imported music is kept under sounds/import/
        qint64 max_bytes = DEFAULT_MAX_BYTES;
    };

    // The imported music. the_sound is the load under way; loaded_sound, once loaded, the
    // audio asset it was kept as ("" until then).
    struct ImportObject {
        QString name; // the address
        int music_loop = 0;
        double music_volume = 1.0;
        Handle the_sound;
        QString loaded_sound;
    };

    explicit SoundControl(Services services, QObject* parent = nullptr);
    ~SoundControl() override;

    // Loads music from an http(s) address, unless the last import was of the same address and
    // refresh is not set. A failure is one trace line and nothing else.
    void import_music(const QString& address, int loop = 0, double volume = 1.0, bool refresh = false);
    // Plays the imported music on the music playback; nothing at all before it has loaded.
    void start_loaded_sound();
    // Plays a sound asset as music, unless it is the music last asked for and refresh is not set.
    void play_music_by_name(const QString& name, int loop = 0, double volume = 1.0, bool refresh = false);
    // Plays a sound asset as an effect; an earlier effect still sounding goes on.
    void play_sound_by_name(const QString& name, int loop = 0, double volume = 1.0);
    // Plays a sound asset as talking, unless that talking is still playing.
    void play_talking_by_name(const QString& name, int loop = 0, double volume = 1.0);
    // Stop with an end event; the other ways of stopping send none.
    void stop_sound();
    void stop_talking();
    // Volume 0 and back to 1; the music keeps running.
    void pause_music();
    void resume_music();
    // Stops every sound of the player and any load under way; no event follows. The statuses
    // stay as they were.
    void cleanup();

    const QString& music_status() const { return music_status_; }
    const QString& sound_status() const { return sound_status_; }
    const QString& talking_status() const { return talking_status_; }
    const QString& current_music() const { return current_music_; }
    const QString& current_talking() const { return current_talking_; }
    // nullptr before the first import.
    const ImportObject* import_object() const { return import_.get(); }

    // The held playbacks (0: none), for tests.
    Audio::Playback music_playback() const { return music_.playback; }
    Audio::Playback sound_playback() const { return effect_; }
    Audio::Playback talking_playback() const { return talking_.playback; }

    // The audio asset a downloaded sound is kept as ("import/<sha256>"): named by its content,
    // so the address never picks a path and a refreshed download never reads as the earlier
    // file. Its file in the storage directory: sounds/<asset>.wav.
    static QString import_asset(const QByteArray& bytes);
    static QString import_path(const QString& asset);

signals:
    void import_loaded();
    void music_complete();
    void sound_complete();
    void talking_complete();

private:
    struct Held {
        Audio::Playback playback = 0;
        bool listening = false;
    };
    // Starts a sound from its beginning on a playback whose status is given.
    Audio::Playback begin(const QString& asset, int loop, double volume, QString& status);
    void on_ended(Audio::Playback playback);
    // What the end of an effect does, and stop_sound after its stop.
    void effect_ended();
    void on_imported(const HttpResult& result);
    void import_failed(const QString& error);

    Services services_;
    QString music_status_ = NOT_PLAYING;
    QString sound_status_ = NOT_PLAYING;
    QString talking_status_ = NOT_PLAYING;
    QString current_music_;
    QString current_talking_;
    Held music_;
    Held talking_;
    Audio::Playback effect_ = 0;
    // Every effect of the player still sounding, and whether its end is listened to.
    std::map<Audio::Playback, bool> effects_;
    std::unique_ptr<ImportObject> import_;
    int imports_ = 0;   // a sound being stored for an import that was replaced is not taken
    Background worker_; // last: destroyed first, waiting for a write in progress
};
