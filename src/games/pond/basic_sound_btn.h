#pragma once

#include "games/clip.h"
#include "platform/audio/audio.h"

#include <QObject>

// A sound button: an animal of the pond with an endless loop of its own. The loop starts once,
// audible or silent, and is never stopped or started again while the button lives: a release
// of a press (mute) only turns its volume up or down, so a loop made audible plays on from
// where it has got to. The inner animation `character` runs while the loop is audible.
// Frames: 1 at rest, 2 while the pointer is over it.
class BasicSoundBtn : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString name READ objectName CONSTANT)
    Q_PROPERTY(int frame READ frame NOTIFY changed)
    Q_PROPERTY(bool muted READ muted NOTIFY changed)
    Q_PROPERTY(bool dis READ dis NOTIFY changed)
    Q_PROPERTY(Clip* character READ character CONSTANT)
    Q_PROPERTY(int character_frames READ character_frames CONSTANT)
public:
    // The character's animation: 30 frames, a second at the pond's frame rate, over and over.
    static constexpr int CHARACTER_FRAMES = 30;

    BasicSoundBtn(const QString& name, Audio& audio, QObject* parent = nullptr);

    // Keeps the sound and starts its loop at once: at volume 1 (the animation running) if
    // audible, else at volume 0 and muted.
    void setSound(const QString& sound, bool audible = false);
    // Audible if silent, silent if audible; the loop plays on.
    void mute();
    void stopSound();
    void disable();
    void enable();
    void clean_up() { disable(); }

    // Pointer input from the view; ignored while disabled.
    Q_INVOKABLE void pointer_over();
    Q_INVOKABLE void pointer_out();
    Q_INVOKABLE void release();

    int frame() const { return frame_; }
    bool muted() const { return muted_; }
    bool dis() const { return dis_; }
    Clip* character() const { return character_; }
    static int character_frames() { return CHARACTER_FRAMES; }
    const QString& sound() const { return sound_; }
    Audio::Playback playback() const { return playback_; }

signals:
    void changed();

private:
    void set_frame(int frame);

    Audio& audio_;
    QString sound_;
    Audio::Playback playback_ = 0;
    int frame_ = 1;
    bool muted_ = true;
    bool dis_ = false;
    Clip* character_;
};
