/*
 * Runs a ball game on a repeating clock tick, with one panel before play and another after a lost
 * ball. The pointer calls only store a position and a press; the tick reads them, moves the
 * paddle, then moves the ball and tests walls, top, loss and paddle in that order. init must come
 * first, since it connects the panels' buttons to the methods that start the clock. A lost ball or
 * endApp stops the clock again. Mind the names: stage_height (640) bounds x and stage_width (960)
 * bounds y throughout.
 */
#include "games/ballgame/ball_game.h"

#include "platform/audio/audio.h"
#include "platform/clock.h"

#include <algorithm>
#include <cmath>

namespace {
const QString PLAY = QStringLiteral("play");
const QString FINISH = QStringLiteral("finish");
}

// Both panels are children of the game, so Qt deletes them with it.
BallGame::BallGame(const GameServices& services)
    : Game(services, KEY), instructions_(new GamePanel(PLAY, this)), finishClip_(new GamePanel(FINISH, this))
{
    instructions_->show();
    finishClip_->hide();
}

BallGame::~BallGame() = default;

QString BallGame::control_name(const QString& control, const QString& language) const
{
    // The whole field: a finger on it moves Pib.
    return control == u"pointer" ? in_language(language, "Symud Pib", "Move Pib") : QString();
}

QUrl BallGame::view() const
{
    return QUrl(QStringLiteral("qrc:/pib/games/ballgame/BallGameView.qml"));
}

QString BallGame::score_label() const
{
    return score_txt_ == 1 ? QStringLiteral("Sgôr") : QStringLiteral("Score");
}

void BallGame::init(const QString& language)
{
    // Every language other than "en" gets the Welsh texts.
    const bool english = language == u"en";
    english_ = english;
    score_txt_ = english ? 2 : 1;
    if (english) {
        instructions_->set_texts(QStringLiteral("Beach ball game"), QStringLiteral("Pib loves bouncing the beachball."),
                                 QStringLiteral("Move Pib to the left and right to head the ball."),
                                 QStringLiteral("Play"));
        finishClip_->set_texts(QStringLiteral("Well done!"), QStringLiteral("Pib had lots of fun playing with the ball."),
                               QStringLiteral("Do you want to play again?"), QStringLiteral("Play"));
    } else {
        instructions_->set_texts(QStringLiteral("Pêl Pib"), QStringLiteral("Mae Pib yn hoffi chwarae gyda'r bêl."),
                                 QStringLiteral("Symuda Pib i'r chwith ac i'r dde i benio'r bêl."),
                                 QStringLiteral("Chwarae"));
        finishClip_->set_texts(QStringLiteral("Da iawn!"), QStringLiteral("Mae Pib wedi mwynhau chwarae'r gêm."),
                               QStringLiteral("Beth am chwarae eto?"), QStringLiteral("Chwarae"));
    }
    instructions_->set_size_texts({{QStringLiteral("Pib loves bouncing the beachball."),
                                    QStringLiteral("Move Pib to the left and right to head the ball.")},
                                   {QStringLiteral("Mae Pib yn hoffi chwarae gyda'r bêl."),
                                    QStringLiteral("Symuda Pib i'r chwith ac i'r dde i benio'r bêl.")}});
    finishClip_->set_size_texts({{QStringLiteral("Pib had lots of fun playing with the ball."),
                                  QStringLiteral("Do you want to play again?")},
                                 {QStringLiteral("Mae Pib wedi mwynhau chwarae'r gêm."), QStringLiteral("Beth am chwarae eto?")}});
    set_score(0);
    emit texts_changed();
    // UniqueConnection lets init run again, say for a change of language, without one button press
    // starting the game twice.
    connect(instructions_, &GamePanel::released, this, &BallGame::on_play, Qt::UniqueConnection);
    connect(finishClip_, &GamePanel::released, this, &BallGame::on_finish, Qt::UniqueConnection);
}

void BallGame::start_ticks()
{
    ticks_ = clock().every(TICK_MS, [this] { tick(); });
    listening_ = true;
    // A release missed while the game was not listening leaves no press behind.
    mouse_status = MOUSE_UP;
}

void BallGame::stop_ticks()
{
    ticks_.cancel();
    listening_ = false;
}

// Unlike on_finish, this does not reset ball, score or speed. It relies on the initial member
// values or on the reset that endApp has done.
void BallGame::on_play()
{
    frameSkip = 0;
    failedGame = false;
    gameStopped = false;
    instructions_->hide();
    finishClip_->hide();
    start_ticks();
}

void BallGame::play_for_show()
{
    // Play begins through the panel's released signal and on_play, so init must have made that
    // connection.
    instructions_->release();
    show_rally_ = true;
}

void BallGame::reset_values()
{
    ballXSpeed = ballXDefault;
    ballYSpeed = ballYDefault;
    set_score(0);
    frameSkip = 0;
    levelSpeed = 35;
    pauseBall = false;
    failedGame = false;
    // This gives x 320 and y 480, the same spot as BALL_START_X and BALL_START_Y.
    place_ball(stage_height / 2, stage_width / 2);
}

void BallGame::on_finish()
{
    reset_values();
    finishClip_->hide();
    start_ticks();
}

void BallGame::endApp()
{
    reset_values();
    rotation_ = 0;
    finishClip_->hide();
    gameStopped = true;
    show_rally_ = false;
    stop_ticks();
}

void BallGame::pointer_down(double x)
{
    // The position is kept even when the game is not listening, but a press made then does not
    // count.
    pointer_x_ = x;
    if (listening_)
        mouse_status = MOUSE_DOWN;
}

void BallGame::pointer_move(double x)
{
    pointer_x_ = x;
}

void BallGame::pointer_up()
{
    if (listening_)
        mouse_status = MOUSE_UP;
}

void BallGame::set_score(int score)
{
    scoreNum = score;
    scoreno_ = QString::number(score);
    emit score_changed();
}

void BallGame::place_ball(double x, double y)
{
    ball_x_ = x;
    ball_y_ = y;
    emit moved();
}

void BallGame::place_paddle(double x)
{
    paddle_x_ = x;
    emit moved();
}

void BallGame::tick()
{
    if (show_rally_ && listening_) {
        // A finger just beside the ball, so that it flies off at a slant.
        pointer_x_ = ball_x_ - SHOW_OFFSET;
        mouse_status = MOUSE_DOWN;
    }
    // The paddle follows the finger on every second tick, that is every 80 ms, while the ball
    // moves on each one.
    if (++frameSkip == 2) {
        if (mouse_status == MOUSE_DOWN) {
            // x is held between 0 and 640 - 75 = 565.
            const double x = std::min(std::max(pointer_x_, 0.0), double(stage_height - PADDLE_WIDTH / 2));
            if (!pauseBall)
                paddle_x_ = x;
        }
        frameSkip = 0;
    }
    moveBall();
    // One signal covers ball, rotation and paddle, because the tick writes those fields directly
    // instead of going through place_ball or place_paddle.
    emit moved();
}

void BallGame::moveBall()
{
    const int r = BALL_WIDTH / 2;
    const int p = int(std::trunc(PADDLE_WIDTH / 2.0 - 10));
    if (!failedGame) {
        ball_x_ += ballXSpeed;
        // The vertical step grows with y, so the ball slows towards the top and speeds up as it
        // falls: with speed 3 and levelSpeed 35 it is about 4.4 at y 51 and 42 at y 490.
        // levelSpeed is a divisor, so a smaller value is faster. y must stay above 0, where the
        // step would vanish and the ball would hang.
        ball_y_ += ballYSpeed * ball_y_ / levelSpeed;
        rotation_ += ballXSpeed;
    }
    if (!pauseBall) {
        if (ball_x_ > stage_height - r) {
            ball_x_ = stage_height - r;
            ballXSpeed = -ballXSpeed;
        }
        if (ball_x_ < r) {
            ball_x_ = r;
            ballXSpeed = -ballXSpeed;
        }
        // Setting y to 51 takes the ball out of this test. Left at 45.9, it would reach only about
        // 49.8 on the next tick and be turned upwards again.
        if (ball_y_ <= 50) {
            ball_y_ = 51;
            ballYSpeed = -ballYSpeed;
        }
    }
    if (ball_y_ >= stage_width && !failedGame && !gameStopped) {
        audio().start(english_ ? COMPLETE_EN : COMPLETE);
        finishClip_->show();
        ball_y_ = stage_height;
        pauseBall = true;
        // failedGame freezes the ball and pauseBall freezes the paddle until reset_values clears
        // both.
        failedGame = true;
        stop_ticks();
        return; // a lost ball is not headed on its way out
    }
    // With r 40 and p 65 the ball is hit when its centre is less than 105 from the paddle's and y
    // lies between 490 and 960. The band is deep enough that a falling ball cannot step over it in
    // one tick.
    if (ball_x_ + r > paddle_x_ - p && ball_x_ - r < paddle_x_ + p && ball_y_ + r > PADDLE_Y && ball_y_ < stage_width)
        head();
}

void BallGame::head()
{
    audio().start(BOUNCE);
    set_score(scoreNum + 1);
    // levelSpeed drops from 35 to 33 at ten points and reaches 23 at sixty, where it stays.
    if (scoreNum % 10 == 0 && scoreNum >= 10 && scoreNum <= 60)
        levelSpeed -= 2;
    const double d = std::trunc(ball_x_ - paddle_x_);
    // The distance from the paddle's centre sets the slant: 12 to the right gives 4 a tick, and 30
    // or more gives the limit of 10.
    ballXSpeed = std::clamp(d / 3, -10.0, 10.0);
    ballYSpeed = -ballYSpeed;
    // This lifts the ball to 450, clear of the band that starts at 490. Otherwise the next tick
    // could count a second header and send the ball down again.
    ball_y_ = PADDLE_Y - BALL_WIDTH;
}
