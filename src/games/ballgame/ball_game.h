#pragma once

#include "games/game.h"
#include "games/game_panel.h"
#include "platform/handle.h"

// The ball game: Pib heads a beach ball back up; the child moves Pib by pressing and dragging.
// Every header scores; every ten make the ball faster, up to sixty. A ball that drops past Pib
// ends the game with a panel of praise, and its button starts a new one.
class BallGame : public Game, public GameInit, public GameEndApp {
    Q_OBJECT
    Q_PROPERTY(double ball_x READ ball_x NOTIFY moved)
    Q_PROPERTY(double ball_y READ ball_y NOTIFY moved)
    Q_PROPERTY(double ball_rotation READ ball_rotation NOTIFY moved)
    Q_PROPERTY(double paddle_x READ paddle_x NOTIFY moved)
    Q_PROPERTY(QString scoreno READ scoreno NOTIFY score_changed)
    Q_PROPERTY(int score_txt READ score_txt NOTIFY texts_changed)
    Q_PROPERTY(QString score_label READ score_label NOTIFY texts_changed)
    Q_PROPERTY(GamePanel* instructions READ instructions CONSTANT)
    Q_PROPERTY(GamePanel* finishClip READ finish_panel CONSTANT)
public:
    static inline const QString KEY = QStringLiteral("ballGame");
    static inline const QString BOUNCE = QStringLiteral("ballBounce");
    // The lost ball's cheer, spoken in the game's language: Welsh, and English.
    static inline const QString COMPLETE = QStringLiteral("onCompleteSound");
    static inline const QString COMPLETE_EN = QStringLiteral("onCompleteSound_en");
    static inline const QString MOUSE_DOWN = QStringLiteral("mouse_down");
    static inline const QString MOUSE_UP = QStringLiteral("mouse_up");
    // The logic tick: 25 a second. The speeds are per tick; at this rate the first fall from
    // the top to Pib takes about 1.2 s and a whole bounce about 2.3 s, slow enough for a
    // four-year-old to get under the ball, and sideways it crosses the field in 8 s at first.
    static constexpr int TICK_MS = 40;
    // How far beside the ball the tour's finger keeps Pib in its picture of play.
    static constexpr double SHOW_OFFSET = 12;

    // The layout: the field is 640 wide; Pib's head is the top of the figure.
    static constexpr int PADDLE_WIDTH = 150;
    static constexpr int PADDLE_Y = 530;
    static constexpr int BALL_WIDTH = 80;
    static constexpr double BALL_START_X = 320;
    static constexpr double BALL_START_Y = 480;

    explicit BallGame(const GameServices& services);
    ~BallGame() override;

    void init(const QString& language) override;
    void endApp() override;
    QUrl view() const override;
    QString control_name(const QString& control, const QString& language) const override;
    // The tour's picture of play: play starts and Pib keeps under the ball, as a child's finger
    // would move it, so the picture shows a rally (not the end panel of a ball dropped at once).
    void play_for_show() override;

    // Pointer input from the view, in the game's coordinates.
    Q_INVOKABLE void pointer_down(double x);
    Q_INVOKABLE void pointer_move(double x);
    Q_INVOKABLE void pointer_up();

    double ball_x() const { return ball_x_; }
    double ball_y() const { return ball_y_; }
    double ball_rotation() const { return rotation_; }
    double paddle_x() const { return paddle_x_; }
    QString scoreno() const { return scoreno_; }
    int score_txt() const { return score_txt_; }
    QString score_label() const;
    GamePanel* instructions() const { return instructions_; }
    GamePanel* finish_panel() const { return finishClip_; }

    // Game state, for tests and the benchmark.
    int ballXDefault = 3;
    int ballYDefault = -3;
    double ballXSpeed = 3;
    double ballYSpeed = -3;
    int levelSpeed = 35;
    int scoreNum = 0;
    int stage_width = 960;
    int stage_height = 640;
    bool pauseBall = false;
    bool failedGame = true;
    bool gameStopped = false;
    int frameSkip = 0;
    QString mouse_status = MOUSE_UP;
    bool ticking() const { return ticks_.pending(); }
    bool listening() const { return listening_; }
    void place_ball(double x, double y);
    void place_paddle(double x);

signals:
    void moved();
    void score_changed();
    void texts_changed();

private:
    void on_play();
    void on_finish();
    void start_ticks();
    void stop_ticks();
    void tick();
    void moveBall();
    void head();
    void set_score(int score);
    void reset_values();

    double ball_x_ = BALL_START_X;
    double ball_y_ = BALL_START_Y;
    double rotation_ = 0;
    double paddle_x_ = 320;
    double pointer_x_ = 320;
    QString scoreno_ = QStringLiteral("0");
    int score_txt_ = 1;
    bool english_ = false;
    bool listening_ = false;
    bool show_rally_ = false;
    GamePanel* instructions_;
    GamePanel* finishClip_;
    Handle ticks_;
};
