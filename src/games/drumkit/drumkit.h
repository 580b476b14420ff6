#pragma once

#include "games/clip.h"
#include "games/game.h"
#include "platform/handle.h"

#include <QList>
#include <QStringList>
#include <vector>

// One drum of the kit: its number (1 to 6, carried by its touch target), its sound asset and
// its clip: frame 1 at rest, the hit animation from the frame labelled "hit" to the last, after
// which the drum comes to rest at frame 1 again.
class Drum : public QObject {
    Q_OBJECT
    Q_PROPERTY(int number READ number CONSTANT)
    Q_PROPERTY(QString sound READ sound CONSTANT)
    Q_PROPERTY(Clip* clip READ clip CONSTANT)
public:
    static constexpr int HIT = 2;
    static constexpr int FRAMES = 19;

    Drum(int number, QString sound, QObject* parent = nullptr)
        : QObject(parent), number_(number), sound_(std::move(sound)), clip_(new Clip(FRAMES, Clip::End::Rest, this))
    {
    }
    int number() const { return number_; }
    const QString& sound() const { return sound_; }
    Clip* clip() const { return clip_; }

private:
    int number_;
    QString sound_;
    Clip* clip_;
};

// The drum kit: six drums played with any number of fingers at once. It sets itself up when it
// is made (separate touch points; the view reports every finger's start and end on a drum's
// target): no init, no endApp. Every strike is a new playback over the ones still ringing.
class Drumkit : public Game {
    Q_OBJECT
    Q_PROPERTY(QList<QObject*> drum_kit READ drum_kit CONSTANT)
public:
    static inline const QString KEY = QStringLiteral("drumkit");
    static constexpr int DRUMS = 6;
    // The clips' frame rate: 30 a second, so a hit animation lasts 0.6 s.
    static constexpr int FRAME_MS = 33;
    // The sound asset of each drum, drum 1 first.
    static const QStringList& sounds();

    explicit Drumkit(const GameServices& services);
    QUrl view() const override;
    QString control_name(const QString& control, const QString& language) const override;
    // The tour's picture of play: a beat on the kit, struck as fingers would.
    void play_for_show() override;

    // A touch starts or ends on the target of drum `number` (1 to 6); others are ignored.
    Q_INVOKABLE void touch_begin(int number);
    Q_INVOKABLE void touch_end(int number);

    QList<QObject*> drum_kit() const;
    Drum* drum(int number) const;
    bool animating() const { return frames_.pending(); }

private:
    void step();

    std::vector<Drum*> drums_;
    Handle frames_;
    Handle show_beat_;
    int show_step_ = 0;
};
