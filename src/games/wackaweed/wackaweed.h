#pragma once

#include "games/game.h"
#include "games/game_panel.h"
#include "games/wackaweed/all_sounds.h"
#include "games/wackaweed/weed_parts.h"
#include "platform/handle.h"

#include <QList>
#include <array>
#include <memory>
#include <vector>

// The weed-whacking game: weeds and the worm Grell pop out of the garden's holes; tap the
// weeds, not Grell. Ten points within 30 seconds win. Instructions first, then a lose or a win
// panel, each of which starts a new game on a new board.
class Wackaweed : public Game, public GameInit {
    Q_OBJECT
    Q_PROPERTY(QList<QObject*> holes READ holes NOTIFY holes_changed)
    Q_PROPERTY(QList<QObject*> lights READ lights CONSTANT)
    Q_PROPERTY(GamePanel* instructions READ instructions CONSTANT)
    Q_PROPERTY(GamePanel* try_again READ try_again CONSTANT)
    Q_PROPERTY(GamePanel* win READ win CONSTANT)
    Q_PROPERTY(double masker_x READ masker_x NOTIFY ticked)
    Q_PROPERTY(int total_score READ total_score NOTIFY score_changed)
    Q_PROPERTY(bool game_in_progress READ game_in_progress NOTIFY ticked)
public:
    static inline const QString KEY = QStringLiteral("wackaweed");
    static inline const QString START_GAME = QStringLiteral("startGame");
    static inline const QString RESTART_GAME = QStringLiteral("restartGame");
    // The logic tick. The rules run on game time, so the tick only sets how finely figures
    // move and ends are seen: 60 a second keeps the rise and the sinks smooth.
    static constexpr int TICK_MS = 16;
    static constexpr int LIGHTS = 10;
    static constexpr int RISE_MS = 1500;
    static constexpr int SINK_MS = 1000;
    static constexpr int HIT_SINK_MS = 300;
    static constexpr int LIGHT_MS = 1000;

    // The three boards at half size, in creation order.
    struct Board {
        std::vector<int> x;
        std::vector<int> y;
    };
    static const std::array<Board, 3>& boards();

    explicit Wackaweed(const GameServices& services);
    ~Wackaweed() override;

    void init(const QString& language) override;
    QUrl view() const override;
    QString control_name(const QString& control, const QString& language) const override;
    void play_for_show() override { instructions_->release(); }

    // A press (pointer down) on a hole.
    Q_INVOKABLE void press(int index);

    QList<QObject*> holes() const;
    QList<QObject*> lights() const;
    GamePanel* instructions() const { return instructions_; }
    GamePanel* try_again() const { return try_again_; }
    GamePanel* win() const { return win_; }
    double masker_x() const { return masker_x_; }
    int total_score() const { return total_score_; }
    bool game_in_progress() const { return game_in_progress_; }

    // For tests and the benchmark.
    const QString& language() const { return language_; }
    int currentHoleSet() const { return currentHoleSet_; }
    int tot_holes() const { return int(holes_.size()); }
    WeedHole* hole(int index) const { return holes_.at(std::size_t(index)); }
    ScoreLight* light(int number) const { return lights_.at(std::size_t(number - 1)); }
    double current_time() const { return current_time_; }
    double time_to_next_mole() const { return time_to_next_mole_; }

    static constexpr double level_time = 30;
    static constexpr double up_time = 1;
    static constexpr int winscore = 10;
    static constexpr double target_chance = 0.6;

signals:
    void holes_changed();
    void ticked();
    void score_changed();

private:
    void set_texts();
    void build_board();
    void draw_figure(WeedHole& hole);
    void start_play();
    void on_panel(const QString& event);
    void tick();
    void game_step(qint64 now);
    void pop();
    void sink(WeedHole& hole, int ms);
    void hit(WeedHole& hole);
    void reset(WeedHole& hole);
    void end_game(GamePanel* panel);
    void set_score(int score);

    QString language_ = QStringLiteral("cy");
    int currentHoleSet_ = 1;
    bool game_in_progress_ = false;
    qint64 init_time_ = 0;
    double current_time_ = 0;
    double time_to_next_mole_ = 1;
    int total_score_ = 0;
    double masker_x_ = -134;
    std::vector<WeedHole*> holes_;
    std::vector<ScoreLight*> lights_;
    GamePanel* instructions_;
    GamePanel* try_again_;
    GamePanel* win_;
    AllSounds* allSounds_;
    Handle ticks_;
};
