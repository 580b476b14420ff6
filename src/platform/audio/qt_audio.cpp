/*
 * Gives each playback a QSoundEffect of its own and moves it through two maps: effects_ while it
 * runs, ringing_ while the tail of a natural end fades out. The base class decides when a playback
 * is over and calls halt(), which stops the effect or lets it ring.
 */
#include "platform/audio/qt_audio.h"

#include "platform/clock.h"

#include <QCoreApplication>
#include <QSoundEffect>
#include <QUrl>

QtAudio::QtAudio(FileArea bundle, Clock& clock, QObject* parent) : Audio(std::move(bundle), clock, parent)
{
    // The audio back-end does not outlive the event loop: every effect goes before it does.
    if (QCoreApplication* app = QCoreApplication::instance())
        connect(app, &QCoreApplication::aboutToQuit, this, &QtAudio::release);
}

QtAudio::~QtAudio()
{
    // Must happen here, not in the base destructor, where the overrides of halt() and silence()
    // can no longer be reached. After aboutToQuit it simply finds the maps empty.
    release();
}

void QtAudio::release()
{
    stop_all();
    effects_.clear();
    loaded_.clear();
}

void QtAudio::load(const QString& asset, const QString& file)
{
    auto effect = std::make_unique<QSoundEffect>();
    effect->setSource(QUrl::fromLocalFile(file));
    loaded_[asset] = std::move(effect);
}

void QtAudio::begin(Playback playback, const QString&, const QString& file, int loops, double volume)
{
    auto effect = std::make_unique<QSoundEffect>();
    effect->setSource(QUrl::fromLocalFile(file));
    effect->setLoopCount(loops == ENDLESS ? int(QSoundEffect::Infinite) : loops);
    effect->setVolume(float(volume));
    QSoundEffect* raw = effect.get();
    // The end as the device reports it: playing, then no longer. A stop of ours unhooks first;
    // an effect that never starts (no device) leaves the end to the clock.
    connect(raw, &QSoundEffect::playingChanged, this, [this, raw, playback, started = false]() mutable {
        if (raw->isPlaying())
            started = true;
        else if (started)
            media_ended(playback);
    });
    // Stored before play(), so that an end reported at once already finds its effect in halt().
    effects_[playback] = std::move(effect);
    raw->play();
}

void QtAudio::change_volume(Playback playback, double volume)
{
    auto found = effects_.find(playback);
    if (found != effects_.end())
        found->second->setVolume(float(volume));
}

void QtAudio::halt(Playback playback, bool natural)
{
    auto found = effects_.find(playback);
    if (found == effects_.end())
        return;
    std::unique_ptr<QSoundEffect> effect = std::move(found->second);
    effects_.erase(found);
    // Unhooked before stop(), whose playingChanged would otherwise come back as an end of the
    // media.
    effect->disconnect(this);
    // Still playing at a natural end means the clock was ahead of the device: a sound of 1000 ms
    // keeps its effect until about 1400 ms. An end the device reported itself falls through to
    // stop().
    if (natural && effect->isPlaying()) {
        Ringing& r = ringing_[playback];
        r.effect = std::move(effect);
        r.release = clock().call_later(TAIL_MS, [this, playback] { ringing_.erase(playback); });
        return;
    }
    effect->stop();
}

void QtAudio::silence()
{
    ringing_.clear();
}

const QSoundEffect* QtAudio::effect(Playback playback) const
{
    const auto found = effects_.find(playback);
    return found == effects_.end() ? nullptr : found->second.get();
}
