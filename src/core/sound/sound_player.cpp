// The player half of SoundControl: music, effects and talking on the app's audio layer.
#include "core/sound/sound_control.h"

#include "core/diagnostics.h"
#include "platform/http.h"

#include <QCryptographicHash>
#include <QUrl>

// The audio object outlives this constructor call as a reference in services_, and its ended
// signal carries just a playback number. Numbers that match nothing held here fall through
// on_ended without effect.
SoundControl::SoundControl(Services services, QObject* parent) : QObject(parent), services_(std::move(services))
{
    connect(&services_.audio, &Audio::ended, this, &SoundControl::on_ended);
}

SoundControl::~SoundControl() = default;

// Equal bytes give an equal name, so downloading an unchanged sound again leads to the same asset
// and the same file.
QString SoundControl::import_asset(const QByteArray& bytes)
{
    return QStringLiteral("import/") + QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

QString SoundControl::import_path(const QString& asset)
{
    return QStringLiteral("sounds/") + asset + QStringLiteral(".wav");
}

// Music, effects and talking share this start; the status reference picks which of them is marked
// as playing. It stops nothing, so a caller that allows one sound at a time must stop the earlier
// playback before overwriting its number.
Audio::Playback SoundControl::begin(const QString& asset, int loop, double volume, QString& status)
{
    status = STILL_PLAYING;
    return services_.audio.start(asset, loop, volume);
}

void SoundControl::on_ended(Audio::Playback playback)
{
    // 0 is the value of an empty Held, so it must not be compared with the playbacks below.
    if (playback == 0)
        return;
    if (playback == music_.playback && music_.listening) {
        // The state is settled before the signal goes out. A slot may start new music at once, and
        // clearing the flag after the emit would switch off listening for that new playback.
        music_.listening = false;
        music_status_ = NOT_PLAYING;
        emit music_complete();
        return;
    }
    if (playback == talking_.playback && talking_.listening) {
        talking_.listening = false;
        talking_status_ = NOT_PLAYING;
        trace(QStringLiteral("talking_status = NOT_PLAYING"));
        emit talking_complete();
        return;
    }
    const auto effect = effects_.find(playback);
    if (effect == effects_.end())
        return;
    // The flag is copied first because erasing invalidates the iterator. The entry must be gone
    // before effect_ended runs, so that the lookup there finds the held effect only if it is still
    // sounding.
    const bool listened = effect->second;
    effects_.erase(effect);
    if (listened)
        effect_ended();
}

// Stops listening on the effect held now, which need not be the one that ended: of two
// overlapping effects the earlier one's end is reported and the later one's is not.
void SoundControl::effect_ended()
{
    // Say effect 1 is followed by effect 2, so 2 is held. If 1 ends first, 2 is marked unheard and
    // ends silently. If 2 ends first, it has already left the map, nothing is marked, and 1 still
    // reports its own end later.
    const auto held = effects_.find(effect_);
    if (held != effects_.end())
        held->second = false;
    sound_status_ = NOT_PLAYING;
    emit sound_complete();
}

void SoundControl::import_music(const QString& address, int loop, double volume, bool refresh)
{
    // A failed import keeps its record, so the same address is not tried again without refresh. A
    // new loop or volume for that address is ignored too.
    if (!refresh && import_ && import_->name == address)
        return;
    // A new record drops the earlier one's load: it is aborted and never reports.
    import_ = std::make_unique<ImportObject>();
    ++imports_;
    import_->name = address;
    import_->music_loop = loop;
    import_->music_volume = volume;
    const QUrl url(address);
    if (!url.isValid() || (url.scheme() != u"http" && url.scheme() != u"https") || url.host().isEmpty()) {
        import_failed(QStringLiteral("not an http address: ") + url.toString(QUrl::RemoveUserInfo));
        return;
    }
    import_->the_sound = services_.http.get(
        url, [this](const HttpResult& r) { on_imported(r); }, 0, services_.max_bytes);
}

void SoundControl::on_imported(const HttpResult& result)
{
    if (!result.ok()) {
        import_failed(result.error);
        return;
    }
    // The check comes before storing, so a reply that is not PCM WAV is never written to disk.
    if (Audio::wav_duration_ms(result.body, result.body.size()) < 0) {
        import_failed(QStringLiteral("not a PCM WAV sound"));
        return;
    }
    const QString asset = import_asset(result.body);
    const QString relative = import_path(asset);
    // Written on the worker: the write is synced to the disk.
    worker_.run(
        [storage = services_.storage, relative, body = result.body] {
            // The job works on its own copies of the storage, path and bytes and touches no
            // member, so it does not share state with the player. An empty string reports success.
            QString error;
            return storage.write(relative, body, &error) ? QString() : error;
        },
        [this, import = imports_, asset, relative](const QString& error) {
            // A write already handed to the worker is not undone by a newer import, so its result
            // is matched by number. The null test covers cleanup, which drops the record without
            // raising the count.
            if (import != imports_ || !import_)
                return;
            if (!error.isEmpty())
                trace(QStringLiteral("[FileArea write] ") + error);
            // The file is registered only after a successful write, and loaded_sound is set only
            // after both steps, so start_loaded_sound cannot pick up a half-stored import.
            if (!error.isEmpty() || !services_.audio.add_file(asset, services_.storage.path(relative))) {
                import_failed(QStringLiteral("could not keep the sound in ") + relative);
                return;
            }
            import_->loaded_sound = asset;
            emit import_loaded();
        });
}

void SoundControl::import_failed(const QString& error)
{
    trace(QStringLiteral("The following error occured: ") + error);
}

// This leaves current_music_ alone, so going back to the music last asked for by name needs
// refresh.
void SoundControl::start_loaded_sound()
{
    if (!import_ || import_->loaded_sound.isEmpty())
        return;
    services_.audio.stop(music_.playback);
    music_ = {begin(import_->loaded_sound, import_->music_loop, import_->music_volume, music_status_), true};
}

void SoundControl::play_music_by_name(const QString& name, int loop, double volume, bool refresh)
{
    if (name == current_music_ && !refresh)
        return;
    // The name is remembered before loading and is not cleared when the music ends, so playing the
    // same piece again also needs refresh.
    current_music_ = name;
    services_.audio.stop(music_.playback);
    if (services_.audio.preload(name))
        music_ = {begin(name, loop, volume, music_status_), true};
}

void SoundControl::play_sound_by_name(const QString& name, int loop, double volume)
{
    if (!services_.audio.preload(name))
        return;
    effect_ = begin(name, loop, volume, sound_status_);
    // A start that gave 0 stays out of the map: on_ended ignores 0, so such an entry would not be
    // removed by an end.
    if (effect_ != 0)
        effects_[effect_] = true;
}

void SoundControl::play_talking_by_name(const QString& name, int loop, double volume)
{
    if (name == current_talking_ && talking_status_ != NOT_PLAYING)
        return;
    current_talking_ = name;
    // Loading comes before the stop, so a name that cannot be loaded leaves the present talking
    // running. Music does it the other way round and falls silent.
    if (!services_.audio.preload(name))
        return;
    services_.audio.stop(talking_.playback);
    talking_ = {begin(name, loop, volume, talking_status_), true};
}

// Only the effect started last is stopped; earlier ones go on and can still report their ends. The
// signal goes out even when nothing was sounding.
void SoundControl::stop_sound()
{
    services_.audio.stop(effect_);
    effects_.erase(effect_);
    effect_ended();
}

void SoundControl::stop_talking()
{
    services_.audio.stop(talking_.playback);
    // With listening off, a later end of this playback cannot send talking_complete a second time.
    talking_.listening = false;
    talking_status_ = NOT_PLAYING;
    emit talking_complete();
}

void SoundControl::pause_music()
{
    services_.audio.set_volume(music_.playback, 0.0);
}

void SoundControl::resume_music()
{
    services_.audio.set_volume(music_.playback, 1.0);
}

void SoundControl::cleanup()
{
    services_.audio.stop(music_.playback);
    services_.audio.stop(talking_.playback);
    music_.listening = false;
    talking_.listening = false;
    for (const auto& effect : effects_)
        services_.audio.stop(effect.first);
    // With the map empty and both listening flags off, an end that arrives later matches nothing
    // in on_ended.
    effects_.clear();
    // A load under way stops too; that import counts as never made, so the same address loads
    // again when asked.
    if (import_ && import_->loaded_sound.isEmpty() && import_->the_sound.pending())
        import_.reset();
}
