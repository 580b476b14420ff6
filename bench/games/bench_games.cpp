// Frame work of each game in play, in the app's window offscreen with the software renderer, on
// the manual clock: scripted play (weeds pulled and Grell bumped now and then; Pib kept under
// the ball) with the clock moved on one display frame (16 ms) at a time. For every frame it times
// the UI thread's work: the clock's advance (the game's logic ticks and the bindings they set
// off, input included) plus the frame itself (polish, synchronisation and rendering, from
// afterAnimating to frameSwapped). Prints p50, p99 and the slowest frame per game.
// Goal: p99 <= 4 ms.
//   bench_games [--seconds N] [--shots DIR]   (DIR: a few pictures of each game as it goes)

#include "../frame_timing.h"
#include "games/ballgame/ball_game.h"
#include "games/wackaweed/wackaweed.h"
#include "screens/game/game_stage.h"

#include <QElapsedTimer>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

void shoot(GameStage& stage, bool shots, const QString& name)
{
    if (shots && !stage.shot(name))
        std::fprintf(stderr, "bench_games: shot not written: %s\n", qPrintable(name));
}

// Weeds: pulls a risen weed now and then, bumps Grell once in a while.
bool weeds(int seconds, bool shots, double* p99)
{
    GameStage stage(11);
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
    GameStage stage(5);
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

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_QUICK_BACKEND", "software");
    QGuiApplication app(argc, argv);
    QGuiApplication::setFont(QFont(QStringLiteral("Andika")));
    const QStringList args = app.arguments();
    const int seconds = args.contains("--seconds") ? args.value(args.indexOf("--seconds") + 1).toInt() : 40;
    const QString shots = args.contains("--shots") ? args.value(args.indexOf("--shots") + 1) : QString();
    if (!shots.isEmpty())
        qputenv("PIB_SHOT_DIR", shots.toLocal8Bit());

    double weeds_p99 = 0;
    double ball_p99 = 0;
    if (!weeds(seconds, !shots.isEmpty(), &weeds_p99) || !ball(seconds, !shots.isEmpty(), &ball_p99)) {
        std::fputs("bench_games: a game did not open\n", stderr);
        return 1;
    }
    return 0;
}
