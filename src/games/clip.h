#pragma once

#include <QObject>
#include <algorithm>

// A clip's timeline: frames numbered from 1 up to `frames`, stepped one at a time by its game
// at the game's frame rate. A playing clip that has shown its last frame either goes on at
// frame 1 (Loop) or comes to rest at frame 1 and stops (Rest).
class Clip : public QObject {
    Q_OBJECT
    Q_PROPERTY(int frame READ frame NOTIFY frame_changed)
    Q_PROPERTY(bool playing READ playing NOTIFY frame_changed)
public:
    enum class End { Loop, Rest };

    Clip(int frames, End end, QObject* parent = nullptr) : QObject(parent), frames_(std::max(1, frames)), end_(end) {}

    int frame() const { return frame_; }
    int frames() const { return frames_; }
    bool playing() const { return playing_; }

    void goto_and_play(int frame) { set(frame, true); }
    void goto_and_stop(int frame) { set(frame, false); }
    void play() { set(frame_, true); }
    void stop() { set(frame_, false); }

    // One frame on, if playing.
    void step()
    {
        if (!playing_)
            return;
        if (frame_ < frames_)
            set(frame_ + 1, true);
        else
            set(1, end_ == End::Loop);
    }

signals:
    void frame_changed();

private:
    void set(int frame, bool playing)
    {
        frame = std::clamp(frame, 1, frames_);
        if (frame == frame_ && playing == playing_)
            return;
        frame_ = frame;
        playing_ = playing;
        emit frame_changed();
    }

    int frames_;
    End end_;
    int frame_ = 1;
    bool playing_ = false;
};
