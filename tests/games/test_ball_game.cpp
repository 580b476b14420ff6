/*
 * Tests of the ball game's rules: texts by language, wall bounces, headers, speed steps, losing,
 * and restarting or ending a game. Each test builds a game on a manual clock, usually starts it
 * through the instructions panel, sets ball and paddle by hand, advances whole ticks and compares
 * the public state. Nothing moves until the clock is advanced, so positions can be worked out
 * exactly: x changes by ballXSpeed per tick and y by ballYSpeed * y / levelSpeed. A lower
 * levelSpeed therefore means a faster ball, and the ball also gathers pace as it falls.
 */
#include "games/ballgame/ball_game.h"
#include "games/random_source.h"
#include "platform/audio/recording_audio.h"
#include "platform/manual_clock.h"

#include <QtTest>

namespace {

// The ball game on the manual clock; tick() runs exactly one logic tick.
struct Ball {
    explicit Ball(const QString& language = "en") { game.init(language); }
    void play() { game.instructions()->release(); }
    // The product is formed in 64 bits, and the clock runs all n ticks in one call.
    void tick(int n = 1) { clock.advance(qint64(n) * BallGame::TICK_MS); }
    // The ball at (x, y), moving by (dx per tick, the vertical factor).
    void ball(double x, double y, double dx, double dy)
    {
        game.place_ball(x, y);
        game.ballXSpeed = dx;
        // The factor is scaled by height, not added as it is: 3 at y 300 and levelSpeed 35 gives a
        // step of 3 * 300 / 35, about 25.7.
        game.ballYSpeed = dy;
    }

    // Members are built in this order and destroyed in reverse. The audio takes the clock, and the
    // game takes all three services, so they must be declared before it.
    ManualClock clock;
    ScriptedRandom random;
    RecordingAudio audio{FileArea(PIB_DATA_DIR, false), clock};
    BallGame game{GameServices{clock, random, audio, QUrl("file:///pictures/")}};
};

constexpr double PADDLE_HEAD = BallGame::PADDLE_Y;

} // namespace

// Qt Test runs each private slot as a test, once per row where a slot of the same name ending in
// _data supplies rows. Each test body makes its own Ball, so no state passes from one test or row
// to the next.
class TestBallGame : public QObject {
    Q_OBJECT
private slots:
    void texts_by_language_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<int>("frame");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("text2");
        QTest::newRow("en") << "en" << 2 << "Beach ball game" << "Move Pib to the left and right to head the ball.";
        QTest::newRow("cy") << "cy" << 1 << "Pêl Pib" << "Symuda Pib i'r chwith ac i'r dde i benio'r bêl.";
        QTest::newRow("any other: Welsh") << "fr" << 1 << "Pêl Pib" << "Symuda Pib i'r chwith ac i'r dde i benio'r bêl.";
    }
    void texts_by_language()
    {
        QFETCH(QString, language);
        QFETCH(int, frame);
        QFETCH(QString, title);
        QFETCH(QString, text2);
        Ball b(language);
        QCOMPARE(b.game.score_txt(), frame);
        QCOMPARE(b.game.instructions()->title(), title);
        QCOMPARE(b.game.instructions()->content2(), text2);
        QCOMPARE(b.game.scoreno(), QString("0"));
        // The other branch serves both the "cy" and "fr" rows, as an unknown language gets the
        // Welsh panel.
        if (language == "en") {
            QCOMPARE(b.game.finish_panel()->content(), QString("Pib had lots of fun playing with the ball."));
            QCOMPARE(b.game.finish_panel()->button_text(), QString("Play"));
        } else {
            QCOMPARE(b.game.finish_panel()->title(), QString("Da iawn!"));
            QCOMPARE(b.game.finish_panel()->content2(), QString("Beth am chwarae eto?"));
        }
    }

    void nothing_moves_before_play()
    {
        Ball b;
        QVERIFY(b.game.instructions()->visible());
        // Time passes while the instructions are still up; the ball must stay at its start of
        // (320, 480).
        b.tick(100);
        QVERIFY(!b.game.ticking());
        QCOMPARE(b.game.ball_x(), 320.0);
        QCOMPARE(b.game.ball_y(), 480.0);
        b.play();
        QVERIFY(!b.game.instructions()->visible() && !b.game.finish_panel()->visible());
        QVERIFY(b.game.ticking() && !b.game.failedGame);
        b.tick();
        QCOMPARE(b.game.ball_x(), 323.0);
        QCOMPARE(b.game.ball_y(), 480 - 3 * 480 / 35.0); // the step is proportional to y
        QCOMPARE(b.game.ball_rotation(), 3.0);
    }

    void walls_data()
    {
        QTest::addColumn<QPointF>("from");
        QTest::addColumn<QPointF>("speed");
        QTest::addColumn<QPointF>("to");
        QTest::addColumn<QPointF>("new_speed");
        // The ball's x is held between 40 and 600. Here 598 + 3 = 601 passes the limit, so x
        // becomes 600 and the sideways speed turns round, while the vertical step is still made in
        // full.
        QTest::newRow("right wall at 640") << QPointF(598, 300) << QPointF(3, 3) << QPointF(600, 300 + 3 * 300 / 35.0)
                                           << QPointF(-3, 3);
        // The position is clamped as well as the speed reversed: 803 goes straight to 600. With a
        // reversal alone the ball would still be far outside.
        QTest::newRow("beyond 640 comes back") << QPointF(800, 300) << QPointF(3, 3)
                                               << QPointF(600, 300 + 3 * 300 / 35.0) << QPointF(-3, 3);
        QTest::newRow("left wall") << QPointF(42, 300) << QPointF(-3, 3) << QPointF(40, 300 + 3 * 300 / 35.0)
                                   << QPointF(3, 3);
        // 53 - 3 * 53 / 35 is about 48.5, above the limit of 50, so the ball is set to 51 and sent
        // down.
        QTest::newRow("top at 50") << QPointF(300, 53) << QPointF(0, -3) << QPointF(300, 51) << QPointF(0, 3);
        // 56 - 3 * 56 / 35 = 51.2 has not reached 50, so neither position nor speed is corrected.
        QTest::newRow("just under the top") << QPointF(300, 56) << QPointF(0, -3) << QPointF(300, 56 - 3 * 56 / 35.0)
                                            << QPointF(0, -3);
    }
    void walls()
    {
        QFETCH(QPointF, from);
        QFETCH(QPointF, speed);
        QFETCH(QPointF, to);
        QFETCH(QPointF, new_speed);
        Ball b;
        b.play();
        b.game.place_paddle(900 - 640); // out of the way
        b.ball(from.x(), from.y(), speed.x(), speed.y());
        b.tick();
        QCOMPARE(QPointF(b.game.ball_x(), b.game.ball_y()), to);
        QCOMPARE(QPointF(b.game.ballXSpeed, b.game.ballYSpeed), new_speed);
    }

    // d / 3 sideways, at most 10 either way; straight up from Pib's centre.
    void headers_data()
    {
        QTest::addColumn<double>("offset");
        QTest::addColumn<bool>("headed");
        QTest::addColumn<double>("x_speed");
        QTest::newRow("centre") << 0.0 << true << 0.0;
        QTest::newRow("15 right") << 15.0 << true << 5.0;
        // The offset is cut to a whole number before the division: 7.9 becomes 7 and gives 7 / 3,
        // about 2.33, not 2.63.
        QTest::newRow("7.9 right: fraction dropped") << 7.9 << true << 7.0 / 3;
        QTest::newRow("30 left") << -30.0 << true << -10.0;
        QTest::newRow("60 right: at most 10") << 60.0 << true << 10.0;
        // 104 is the last whole offset that still counts; 104 / 3 is about 34.7, held to 10.
        QTest::newRow("104 right: the edge") << 104.0 << true << 10.0;
        QTest::newRow("105 right: missed") << 105.0 << false << 0.0;
    }
    void headers()
    {
        QFETCH(double, offset);
        QFETCH(bool, headed);
        QFETCH(double, x_speed);
        Ball b;
        b.play();
        b.game.place_paddle(300);
        b.ball(300 + offset, 500, 0, 3); // falling: the next step takes it below Pib's head
        b.tick();
        QCOMPARE(b.game.scoreNum, headed ? 1 : 0);
        QCOMPARE(b.audio.starts_of("ballBounce"), headed ? 1 : 0);
        // The checks below describe a headed ball; a miss leaves the ball falling and the score at
        // 0.
        if (!headed)
            return;
        QCOMPARE(b.game.scoreno(), QString("1"));
        QCOMPARE(b.game.ballXSpeed, x_speed);
        QCOMPARE(b.game.ballYSpeed, -3.0);
        QCOMPARE(b.game.ball_y(), PADDLE_HEAD - BallGame::BALL_WIDTH);
        b.tick();
        QCOMPARE(b.game.scoreNum, 1); // on its way up: once
    }

    // A ball that has sunk below Pib's head is still headed if Pib gets under it before 960.
    void late_header_before_960()
    {
        Ball b;
        b.play();
        b.game.place_paddle(500);
        b.ball(100, 700, 0, 3);
        b.game.pointer_down(100);
        b.tick(); // Pib moves on every second tick only
        QCOMPARE(b.game.scoreNum, 0);
        // The ball goes from 700 to 760 and then to about 825. Pib has to be moved before the
        // header is judged within this tick, since from 500 he would be 400 away and miss.
        b.tick();
        QCOMPARE(b.game.paddle_x(), 100.0);
        QCOMPARE(b.game.scoreNum, 1);
    }

    void speed_steps_data()
    {
        QTest::addColumn<int>("before");
        QTest::addColumn<int>("level");
        QTest::newRow("9 to 10") << 9 << 33;
        QTest::newRow("10 to 11") << 10 << 35;
        QTest::newRow("19 to 20") << 19 << 33;
        QTest::newRow("59 to 60") << 59 << 33;
        QTest::newRow("69 to 70: no faster") << 69 << 35;
    }
    void speed_steps()
    {
        QFETCH(int, before);
        QFETCH(int, level);
        Ball b;
        b.play();
        // Only the score is set, so levelSpeed is still 35 in each row and the row shows a single
        // step: 2 off on reaching a multiple of ten, up to sixty.
        b.game.scoreNum = before;
        b.game.place_paddle(300);
        b.ball(300, 500, 0, 3);
        b.tick();
        QCOMPARE(b.game.scoreNum, before + 1);
        QCOMPARE(b.game.levelSpeed, level);
    }

    // 35 - 2 x 6 after sixty headers; the vertical factor stays 3 in size throughout.
    void sixty_headers()
    {
        Ball b;
        b.play();
        // Ten headers more than the last step needs, to show that the seventieth takes nothing
        // off.
        for (int i = 0; i < 70; ++i) {
            b.game.place_paddle(300);
            // A header sends the ball up, so it is put back above Pib, falling, for each round.
            b.ball(300, 500, 0, 3);
            b.tick();
            QCOMPARE(qAbs(b.game.ballYSpeed), 3.0);
        }
        QCOMPARE(b.game.scoreNum, 70);
        QCOMPARE(b.game.levelSpeed, 23);
    }

    // The cheer is in the game's language (any other than English: Welsh).
    void lost_at_960_not_640_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("cheer");
        QTest::newRow("en") << "en" << "onCompleteSound_en";
        QTest::newRow("cy") << "cy" << "onCompleteSound";
        QTest::newRow("fr") << "fr" << "onCompleteSound";
    }
    void lost_at_960_not_640()
    {
        QFETCH(QString, language);
        QFETCH(QString, cheer);
        Ball b(language);
        b.play();
        // Pib stands at his right limit, 465 away from the ball, so no header can save it.
        b.game.place_paddle(565);
        b.ball(100, 640, 0, 3);
        b.tick(); // 640 + 55: still in play
        QVERIFY(!b.game.finish_panel()->visible());
        b.tick(3);
        QVERIFY(!b.game.finish_panel()->visible()); // 889
        // Each tick multiplies y by 38 / 35: 640, 695, 754, 819, 889 and now about 965, past 960.
        // The ball is then put back at 640.
        b.tick();
        QVERIFY(b.game.finish_panel()->visible());
        QCOMPARE(b.audio.started, QStringList{cheer});
        QCOMPARE(b.game.ball_y(), 640.0);
        QVERIFY(b.game.pauseBall && b.game.failedGame);
        QVERIFY(!b.game.ticking() && !b.game.listening());
        QCOMPARE(b.game.scoreNum, 0);
        // A press after the loss must not move Pib, even when more ticks' worth of time goes by.
        b.game.pointer_down(100);
        b.tick(10);
        QCOMPARE(b.game.paddle_x(), 565.0);
        QCOMPARE(b.game.ball_y(), 640.0);
    }

    // Pib follows the pointer on every second tick, only while pressed, within [0, 640 - 75].
    void figure_follows_the_pointer()
    {
        Ball b;
        b.play();
        // The test runs 14 ticks in all. Falling from 200, the ball would reach only about 632 in
        // that time, so the game cannot be lost midway.
        b.ball(320, 200, 0, 3);
        b.game.pointer_move(200); // not pressed
        // An even number of ticks keeps the count of pairs in step for the checks that follow.
        b.tick(4);
        QCOMPARE(b.game.paddle_x(), 320.0);
        b.game.pointer_down(700);
        b.tick(); // the first of the pair (the count started at play)
        QCOMPARE(b.game.paddle_x(), 320.0);
        b.tick();
        QCOMPARE(b.game.paddle_x(), 565.0);
        b.game.pointer_move(-40);
        b.tick(2);
        QCOMPARE(b.game.paddle_x(), 0.0);
        b.game.pointer_move(250);
        b.tick(2);
        QCOMPARE(b.game.paddle_x(), 250.0);
        b.game.pointer_up();
        b.game.pointer_move(400);
        b.tick(4);
        QCOMPARE(b.game.paddle_x(), 250.0);
    }

    // The end panel's button: everything back to its start, and on at once.
    void play_again_resets_and_starts()
    {
        Ball b;
        b.play();
        b.game.levelSpeed = 27;
        b.game.scoreNum = 44;
        b.game.place_paddle(565);
        // 900 + 3 * 900 / 27 = 1000, so a single tick loses the game, with Pib too far off to head
        // the ball.
        b.ball(100, 900, 7, 3);
        b.tick();
        QVERIFY(b.game.finish_panel()->visible());
        b.game.finish_panel()->release();
        QVERIFY(!b.game.finish_panel()->visible() && !b.game.instructions()->visible());
        QCOMPARE(b.game.scoreNum, 0);
        QCOMPARE(b.game.scoreno(), QString("0"));
        QCOMPARE(b.game.levelSpeed, 35);
        QCOMPARE(b.game.ballXSpeed, 3.0);
        QCOMPARE(b.game.ballYSpeed, -3.0);
        QVERIFY(!b.game.pauseBall && !b.game.failedGame);
        QCOMPARE(b.game.ball_x(), 320.0);
        QCOMPARE(b.game.ball_y(), 480.0);
        QVERIFY(b.game.ticking() && b.game.listening());
        b.tick();
        QCOMPARE(b.game.ball_x(), 323.0);
    }

    void end_app_resets_and_stops()
    {
        Ball b;
        b.play();
        b.game.scoreNum = 12;
        b.game.levelSpeed = 33;
        // Leaves a pair of ticks half counted, so that the reset to 0 can be seen.
        b.game.frameSkip = 1;
        b.ball(200, 300, -6, 3);
        b.game.endApp();
        QVERIFY(b.game.gameStopped);
        QVERIFY(!b.game.ticking() && !b.game.listening());
        QCOMPARE(b.game.scoreNum, 0);
        QCOMPARE(b.game.scoreno(), QString("0"));
        QCOMPARE(b.game.levelSpeed, 35);
        QCOMPARE(b.game.frameSkip, 0);
        QCOMPARE(b.game.ballXSpeed, 3.0);
        QCOMPARE(b.game.ballYSpeed, -3.0);
        QVERIFY(!b.game.pauseBall && !b.game.failedGame);
        QCOMPARE(QPointF(b.game.ball_x(), b.game.ball_y()), QPointF(320, 480));
        QVERIFY(!b.game.finish_panel()->visible());
        b.tick(100);
        QCOMPARE(QPointF(b.game.ball_x(), b.game.ball_y()), QPointF(320, 480));
        // Ending the game is not losing it: no cheer is started.
        QVERIFY(b.audio.started.isEmpty());
    }

    // The tour's picture of play shows a rally: Pib stays under the ball, headers are scored,
    // and the end panel does not come, however long the picture waits.
    void play_for_show_keeps_a_rally()
    {
        Ball b;
        // Starts play by itself, without the release of the instructions panel that play() makes.
        b.game.play_for_show();
        QVERIFY(!b.game.instructions()->visible() && b.game.ticking());
        b.tick(2500 / BallGame::TICK_MS);
        QVERIFY(!b.game.finish_panel()->visible());
        QVERIFY(b.game.scoreNum >= 1);
        // These ticks come on top of the first 2.5 seconds' worth, and the score of at least 20
        // counts headers from both stretches.
        b.tick(60000 / BallGame::TICK_MS);
        QVERIFY(!b.game.finish_panel()->visible());
        QVERIFY(b.game.scoreNum >= 20);
        QCOMPARE(b.audio.starts_of(BallGame::COMPLETE), 0);
    }
};

// Runs the tests on a QCoreApplication, so no display is needed. The moc file is included below
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestBallGame)
#include "test_ball_game.moc"
