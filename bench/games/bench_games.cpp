// Frame work of each game in play, in the app's window offscreen with the software renderer, on
// the manual clock, its sounds played through the app's own sound layer (QtAudio; on a machine
// without a sound device its effects play silently): scripted play (weeds pulled and Grell bumped now and then; Pib kept under
// the ball; two fingers on the drums; the pond's animals woken and sent to sleep; a tune pressed
// into the composer, its tempo changed) with the clock moved on one display frame (16 ms) at a time. For every frame it times
// the UI thread's work: the clock's advance (the game's logic ticks and the bindings they set
// off, input included) plus the frame itself (polish, synchronisation and rendering, from
// afterAnimating to frameSwapped). Prints p50, p99 and the slowest frame per game.
// Goal: p99 <= 4 ms.
//   bench_games [--seconds N] [--shots DIR] [--game KEY]
//   (DIR: a few pictures of each game as it goes; KEY: that game only)

#include "../frame_timing.h"
#include "games/ballgame/ball_game.h"
#include "games/composer/presenters_composer.h"
#include "games/drumkit/drumkit.h"
#include "games/pond/musical_pond.h"
#include "games/wackaweed/wackaweed.h"
#include "platform/audio/qt_audio.h"
#include "screens/game/game_stage.h"

#include <QElapsedTimer>
#include <QPointingDevice>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

namespace {

// The app's sound layer, noting what it starts for the summary lines.
class CountedAudio : public QtAudio {
public:
    using QtAudio::QtAudio;
    QStringList started;   // the asset of every start
    QList<double> volumes; // and its volume

protected:
    void begin(Playback playback, const QString& asset, const QString& file, int loops, double volume) override
    {
        started << asset;
        volumes << volume;
        QtAudio::begin(playback, asset, file, loops, volume);
    }
};
using Stage = GameStageOf<CountedAudio>;

void shoot(Stage& stage, bool shots, const QString& name)
{
    if (shots && !stage.shot(name))
        std::fprintf(stderr, "bench_games: shot not written: %s\n", qPrintable(name));
}

// Weeds: pulls a risen weed now and then, bumps Grell once in a while.
bool weeds(int seconds, bool shots, double* p99)
{
    Stage stage(11);
    auto* game = stage.open(QStringLiteral("wackaweed"), QStringLiteral("en")) ? stage.game<Wackaweed>() : nullptr;
    if (!game)
        return false;
    FrameTimer timer(*stage.window, stage.clock);
    timer.wait_frame();
    shoot(stage, shots, QStringLiteral("wackaweed-start"));
    stage.click(QStringLiteral("play_btn"));
    int frame = 0;
    int pulls = 0;
    bool shot_play = false;
    const int frames = seconds * 1000 / Clock::FRAME_MS;
    for (; frame < frames; ++frame) {
        timer.step([&] {
            if (frame % 25 != 0 || !game->game_in_progress())
                return;
            for (int i = 0; i < game->tot_holes(); ++i) {
                WeedHole* hole = game->hole(i);
                const bool want = hole->bad || pulls % 7 == 6;
                if (hole->up && !hole->hit && hole->figure_y() < -120 && want) {
                    QQuickItem* area = stage.find(QStringLiteral("hole_area"), i);
                    if (area)
                        QTest::mousePress(stage.window, Qt::LeftButton, {}, stage.centre(area));
                    QTest::mouseRelease(stage.window, Qt::LeftButton, {}, area ? stage.centre(area) : QPoint());
                    ++pulls;
                    break;
                }
            }
        });
        if (!shot_play && game->total_score() >= 3 && stage.find(QStringLiteral("stars"))) {
            shoot(stage, shots, QStringLiteral("wackaweed-play"));
            shot_play = true;
        }
        if (!game->game_in_progress() && frame > 100)
            break;
    }
    stage.frames(600);
    timer.wait_frame();
    shoot(stage, shots, QStringLiteral("wackaweed-end"));
    std::printf("  (%d presses, score %d)\n", pulls, game->total_score());
    timer.report("wackaweed");
    *p99 = timer.p99();
    stage.shell->clean_up();
    return true;
}

// The ball: keeps Pib under the ball by dragging; now and then lets it drop.
bool ball(int seconds, bool shots, double* p99)
{
    Stage stage(5);
    auto* game = stage.open(QStringLiteral("ballGame"), QStringLiteral("en")) ? stage.game<BallGame>() : nullptr;
    if (!game)
        return false;
    FrameTimer timer(*stage.window, stage.clock);
    timer.wait_frame();
    shoot(stage, shots, QStringLiteral("ballGame-start"));
    stage.click(QStringLiteral("playbtn"));
    QQuickItem* field = stage.find(QStringLiteral("field"));
    auto to_window = [&](double x, double y) { return field->mapToScene(QPointF(x, y)).toPoint(); };
    bool pressed = false;
    bool shot_play = false;
    const int frames = seconds * 1000 / Clock::FRAME_MS;
    for (int frame = 0; frame < frames; ++frame) {
        timer.step([&] {
            // Plays for 20 s at a time, then walks Pib away from the ball and starts again.
            const bool playing_on = (frame / (20000 / Clock::FRAME_MS)) % 2 == 0 || game->scoreNum < 3;
            const double x = playing_on ? game->ball_x() + (frame / 200 % 3 - 1) * 25 : (game->ball_x() > 320 ? 40 : 600);
            const QPoint at = to_window(x, 600);
            if (!game->finish_panel()->visible()) {
                if (!pressed)
                    QTest::mousePress(stage.window, Qt::LeftButton, {}, at);
                else
                    QTest::mouseMove(stage.window, at);
                pressed = true;
            } else if (pressed) {
                QTest::mouseRelease(stage.window, Qt::LeftButton, {}, at);
                pressed = false;
            }
        });
        if (!shot_play && game->scoreNum >= 4 && game->ball_y() < 300) {
            shoot(stage, shots, QStringLiteral("ballGame-play"));
            shot_play = true;
        }
        if (game->finish_panel()->visible() && !pressed) {
            shoot(stage, shots, QStringLiteral("ballGame-end"));
            stage.click(QStringLiteral("finishButton"));
        }
    }
    timer.report("ballGame");
    *p99 = timer.p99();
    stage.shell->clean_up();
    return true;
}

QPoint centre_of(Stage& stage, const QString& name, const QString& child = {})
{
    QQuickItem* item = stage.find(name);
    if (item && !child.isEmpty())
        item = visible_item(item, child);
    return item ? stage.centre(item) : QPoint();
}

// How a game is played: the input before each frame, and a line on what it did.
struct Player {
    std::function<void(int frame)> input;
    std::function<QString()> summary;
};

// Opens the game of `key`, plays it for `seconds` of display frames, writes its start and, at
// frame `shot_at`, its play; prints the figures.
bool play(const QString& key, int seconds, bool shots, int shot_at, double* p99,
          const std::function<Player(Stage&)>& player_for)
{
    Stage stage(3);
    if (!stage.open(key, QStringLiteral("en")) || !stage.host()->game())
        return false;
    FrameTimer timer(*stage.window, stage.clock);
    timer.wait_frame();
    shoot(stage, shots, key + QStringLiteral("-start"));
    const Player player = player_for(stage);
    const int frames = seconds * 1000 / Clock::FRAME_MS;
    for (int frame = 0; frame < frames; ++frame) {
        timer.step([&] { player.input(frame); });
        if (frame == shot_at)
            shoot(stage, shots, key + QStringLiteral("-play"));
    }
    std::printf("  (%s)\n", qPrintable(player.summary()));
    timer.report(qPrintable(key));
    *p99 = timer.p99();
    stage.shell->clean_up();
    return true;
}

// The drum kit: two fingers at a time, on two drums, eight strikes a second, each held for
// a few frames.
bool drums(int seconds, bool shots, double* p99)
{
    return play(Drumkit::KEY, seconds, shots, 66, p99, [](Stage& stage) {
        QPointingDevice* fingers = QTest::createTouchDevice();
        QList<QPoint> at;
        for (int n = 1; n <= Drumkit::DRUMS; ++n)
            at << centre_of(stage, QStringLiteral("drum_%1").arg(n), QStringLiteral("target"));
        auto strikes = std::make_shared<int>(0);
        return Player{[&stage, fingers, at, strikes](int frame) {
                          static const int pairs[][2] = {{5, 6}, {1, 2}, {5, 3}, {1, 4}, {5, 1}, {2, 3}};
                          const auto& pair = pairs[(frame / 8) % 6];
                          const QPoint a = at[pair[0] - 1];
                          const QPoint b = at[pair[1] - 1];
                          if (frame % 8 == 0) {
                              QTest::touchEvent(stage.window, fingers).press(0, a).press(1, b);
                              *strikes += 2;
                          } else if (frame % 8 == 4) {
                              QTest::touchEvent(stage.window, fingers).release(0, a).release(1, b);
                          }
                      },
                      [&stage, strikes] {
                          return QStringLiteral("%1 strikes, %2 sounds started").arg(*strikes).arg(stage.audio.started.size());
                      }};
    });
}

// The pond: an animal woken or sent to sleep every second, round the four.
bool pond(int seconds, bool shots, double* p99)
{
    return play(MusicalPond::KEY, seconds, shots, 200, p99, [](Stage& stage) {
        auto taps = std::make_shared<int>(0);
        return Player{[&stage, taps](int frame) {
                          static const QStringList animals{QStringLiteral("btn_frog1"), QStringLiteral("btn_frog3"),
                                                           QStringLiteral("btn_frog2"), QStringLiteral("btn_duck")};
                          if (frame % 60 == 30)
                              stage.click(animals.at((*taps)++ % animals.size()));
                      },
                      [taps] { return QStringLiteral("%1 taps").arg(*taps); }};
    });
}

// The composer: a note pressed every third of a second, column by column, bars sweeping; the
// tempo changed every ten seconds (fast, slow, stop, play).
bool composer(int seconds, bool shots, double* p99)
{
    return play(PresentersComposer::KEY, seconds, shots, 500, p99, [](Stage& stage) {
        auto presses = std::make_shared<int>(0);
        return Player{[&stage, presses](int frame) {
                          static const QStringList tabs{QStringLiteral("fast_btn"), QStringLiteral("slow_btn"),
                                                        QStringLiteral("stop_btn"), QStringLiteral("play_btn")};
                          const QStringList& characters = ButtonControl::characters();
                          if (frame % 20 == 10) {
                              const int n = (*presses)++;
                              const QString& who = characters.at((n * 3 + n / 8) % characters.size());
                              stage.click(QStringLiteral("btn_%1_%2").arg(who).arg(n % ButtonControl::COLUMNS + 1));
                          }
                          if (frame % 625 == 624)
                              stage.click(tabs.at((frame / 625) % tabs.size()));
                      },
                      [&stage, presses] {
                          const auto notes = std::count(stage.audio.volumes.begin(), stage.audio.volumes.end(), 1.0);
                          return QStringLiteral("%1 presses, %2 sounds at full volume").arg(*presses).arg(notes);
                      }};
    });
}

} // namespace

int main(int argc, char** argv)
{
    use_headless_software_renderer();
    QGuiApplication app(argc, argv);
    QGuiApplication::setFont(QFont(QStringLiteral("Andika")));
    const QStringList args = app.arguments();
    const int seconds = args.contains("--seconds") ? args.value(args.indexOf("--seconds") + 1).toInt() : 40;
    const QString shots = args.contains("--shots") ? args.value(args.indexOf("--shots") + 1) : QString();
    if (!shots.isEmpty())
        qputenv("PIB_SHOT_DIR", shots.toLocal8Bit());

    // --game KEY: that game only.
    const QString only = args.contains("--game") ? args.value(args.indexOf("--game") + 1) : QString();
    const bool shoot_too = !shots.isEmpty();
    const std::vector<std::pair<QString, bool (*)(int, bool, double*)>> games{
        {Wackaweed::KEY, weeds},      {BallGame::KEY, ball},           {Drumkit::KEY, drums},
        {MusicalPond::KEY, pond},     {PresentersComposer::KEY, composer}};
    for (const auto& [key, run] : games) {
        double p99 = 0;
        if ((only.isEmpty() || only == key) && !run(seconds, shoot_too, &p99)) {
            std::fprintf(stderr, "bench_games: %s did not open\n", qPrintable(key));
            return 1;
        }
    }
    return 0;
}
