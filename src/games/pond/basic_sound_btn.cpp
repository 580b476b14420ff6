/*
 * Runs one looping sound whose volume, muted_ flag and animation change together. setSound must
 * come before the first mute, as it supplies the playback that mute adjusts. Pointer input passes
 * through the dis_ check before it changes anything.
 */
#include "games/pond/basic_sound_btn.h"

BasicSoundBtn::BasicSoundBtn(const QString& name, Audio& audio, QObject* parent)
    : QObject(parent), audio_(audio), character_(new Clip(CHARACTER_FRAMES, Clip::End::Loop, this))
{
    setObjectName(name);
}

void BasicSoundBtn::setSound(const QString& sound, bool audible)
{
    sound_ = sound;
    // Even a silent loop is started now, so that mute has only a volume to change.
    playback_ = audio_.start(sound_, Audio::ENDLESS, audible ? 1.0 : 0.0);
    muted_ = !audible;
    if (audible)
        character_->play();
    emit changed();
}

void BasicSoundBtn::mute()
{
    if (muted_) {
        audio_.set_volume(playback_, 1.0);
        muted_ = false;
        character_->play();
    } else {
        audio_.set_volume(playback_, 0.0);
        muted_ = true;
        character_->stop();
    }
    emit changed();
}

void BasicSoundBtn::stopSound()
{
    audio_.stop(playback_);
    character_->stop();
}

void BasicSoundBtn::disable()
{
    dis_ = true;
    emit changed();
}

void BasicSoundBtn::enable()
{
    dis_ = false;
    emit changed();
}

void BasicSoundBtn::set_frame(int frame)
{
    // While disabled the button holds its frame; an unchanged frame sends no signal.
    if (dis_ || frame == frame_)
        return;
    frame_ = frame;
    emit changed();
}

void BasicSoundBtn::pointer_over()
{
    set_frame(2);
}

void BasicSoundBtn::pointer_out()
{
    set_frame(1);
}

void BasicSoundBtn::release()
{
    // The check is here and not in mute(), so a direct call to mute() still works on a disabled
    // button.
    if (!dis_)
        mute();
}
