/*
 * Turns touches into drum strikes: each one starts a sound and restarts that drum's hit animation.
 * One frame timer serves all the drums; the first strike starts it and step() cancels it once no
 * clip is playing. The show beat runs on a second timer and strikes through the same
 * touch_begin().
 */
#include "games/drumkit/drumkit.h"

#include "platform/audio/audio.h"
#include "platform/clock.h"

#include <algorithm>

const QStringList& Drumkit::sounds()
{
    // The order ties sounds to drum numbers: drum n takes entry n - 1, so drum 5 is the kick.
    static const QStringList names{QStringLiteral("snare"),    QStringLiteral("smalltom"), QStringLiteral("medtom"),
                                   QStringLiteral("floortom"), QStringLiteral("kick"),     QStringLiteral("cymbal")};
    return names;
}

Drumkit::Drumkit(const GameServices& services) : Game(services, KEY)
{
    // Asked for in the constructor, because the host chooses the touch mode when it builds the
    // game.
    ask_for_touch_points();
    for (int n = 1; n <= DRUMS; ++n)
        drums_.push_back(new Drum(n, sounds().at(n - 1), this));
}

QString Drumkit::control_name(const QString& control, const QString& language) const
{
    struct Name {
        const char* control;
        const char* cy;
        const char* en;
    };
    static constexpr Name names[] = {
        {"drum_1", "Drwm ochr", "Snare drum"}, {"drum_2", "Tom bach", "Small tom"},
        {"drum_3", "Tom canol", "Middle tom"}, {"drum_4", "Tom llawr", "Floor tom"},
        {"drum_5", "Drwm bas", "Bass drum"},   {"drum_6", "Symbal", "Cymbal"},
    };
    for (const Name& n : names)
        if (control == QLatin1String(n.control))
            return in_language(language, n.cy, n.en);
    return {};
}

QUrl Drumkit::view() const
{
    return QUrl(QStringLiteral("qrc:/pib/games/drumkit/DrumkitView.qml"));
}

QList<QObject*> Drumkit::drum_kit() const
{
    return QList<QObject*>(drums_.begin(), drums_.end());
}

Drum* Drumkit::drum(int number) const
{
    // Numbers start at 1, so 0 and 7 give nullptr, which touch_begin() and touch_end() ignore.
    return number >= 1 && number <= DRUMS ? drums_.at(std::size_t(number - 1)) : nullptr;
}

void Drumkit::touch_begin(int number)
{
    Drum* d = drum(number);
    if (!d)
        return;
    // A second strike during the animation jumps back to the hit frame.
    d->clip()->goto_and_play(Drum::HIT);
    audio().start(d->sound());
    // A timer already running is kept, so strikes on other drums do not disturb its rhythm.
    if (!frames_.pending())
        frames_ = clock().every(FRAME_MS, [this] { step(); });
}

void Drumkit::touch_end(int number)
{
    // Letting go cuts the animation short but leaves the sound ringing.
    if (Drum* d = drum(number))
        d->clip()->goto_and_stop(1);
}

void Drumkit::step()
{
    for (Drum* d : drums_)
        d->clip()->step();
    // Checked after all clips have moved, so a clip that finishes on this tick counts as stopped.
    if (std::none_of(drums_.begin(), drums_.end(), [](Drum* d) { return d->clip()->playing(); }))
        frames_.cancel();
}

void Drumkit::play_for_show()
{
    // Kick and cymbal, small tom, kick and snare, medium tom, floor tom, snare: a strike every
    // quarter second, never let go, so each hit animation runs its course.
    static const QList<QList<int>> beat{{5, 6}, {2}, {5, 1}, {3}, {4}, {1}};
    // The remainder wraps the six steps round, so the beat repeats every 1.5 s. beat is static, so
    // the lambda can use it after this function returns.
    show_beat_ = clock().every(250, [this] {
        for (int n : beat.at(show_step_++ % beat.size()))
            touch_begin(n);
    });
}
