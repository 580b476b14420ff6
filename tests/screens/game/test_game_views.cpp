/*
 * Drives the app's games through a real QML window, with the clock moved by hand. A test builds
 * its own GameStage and opens it with a game key and a language, which takes the host through the
 * turn to landscape and the launch. It then finds items by name, sends mouse events at their place
 * in the window, and reads the result from the C++ game object or the recorded sounds. Game time
 * passes only through stage.frames, so a step that needs an animation or a delay must ask for it
 * before it looks. The seeded chance makes a run repeat the same choices.
 */
#include "game_stage.h"
#include "games/ballgame/ball_game.h"
#include "games/template/template_game.h"
#include "games/wackaweed/wackaweed.h"

#include <QSignalSpy>

using namespace ScreenConstants;

// The host and the games in the app's window, offscreen: taps through the views, the host's
// fit on screens of other shapes, texts that fit in both languages. With PIB_SHOT_DIR set,
// the renders are written there.
class TestGameViews : public QObject {
    Q_OBJECT

    // Every visible text of the panels fits its box.
    static void texts_fit(GameStage& stage, const QString& panel)
    {
        // A failed check in this helper returns from the helper alone: the failure is recorded,
        // but the calling test goes on with its next line.
        QQuickItem* root = stage.find(panel);
        QVERIFY2(root, qPrintable(panel));
        // The panels do not share one set of texts, so a name that is not visible under this panel
        // is skipped and does not count as a failure.
        for (const char* name : {"title", "content", "txt"}) {
            QQuickItem* text = visible_item(root, name);
            if (!text)
                continue;
            QVERIFY2(!text->property("truncated").toBool(), qPrintable(panel + "/" + name));
            // One pixel of slack absorbs the rounding of font metrics: in a box 40 high, text
            // painted 41 high passes and 41.5 fails.
            QVERIFY2(text->property("paintedHeight").toReal() <= text->height() + 1, qPrintable(panel + "/" + name + QString(" %1 > %2").arg(text->property("paintedHeight").toReal()).arg(text->height())));
            QVERIFY2(text->property("paintedWidth").toReal() <= text->width() + 1, qPrintable(panel + "/" + name));
        }
    }

private slots:
    // Qt Test runs this once before the first test. The font has to be set before a window is
    // built, because the text measurements depend on it.
    void initTestCase() { QGuiApplication::setFont(QFont(QStringLiteral("Andika"))); }

    // Weeds: play, pull a weed by a press on its hole, back to the list.
    void weeds_through_the_view()
    {
        GameStage stage;
        QVERIFY(stage.open("wackaweed", "en"));
        auto* game = stage.game<Wackaweed>();
        QVERIFY(game);
        QVERIFY(stage.find("instructions"));
        QVERIFY(stage.shot("game-wackaweed-instructions"));
        QVERIFY(stage.click("play_btn"));
        QVERIFY(game->game_in_progress());
        QVERIFY(!stage.find("instructions"));
        // Steps one frame at a time until a weed stands high enough to be hit. The search ends on
        // that very frame, so the figure has no time to sink again before the press; if several
        // holes qualify at once, the last one is kept.
        int pulled = -1;
        for (int i = 0; i < 400 && pulled < 0; ++i) {
            stage.frames(Clock::FRAME_MS);
            for (int h = 0; h < game->tot_holes(); ++h)
                if (game->hole(h)->up && game->hole(h)->bad && game->hole(h)->figure_y() < -150)
                    pulled = h;
        }
        // Stays at -1 when 400 frames bring no weed, and must be checked before it serves as an
        // index below.
        QVERIFY(pulled >= 0);
        // The items are matched to the game's holes by position in the list, so the count is
        // compared first: it keeps areas[pulled] in range.
        const QList<QQuickItem*> areas = visible_items(stage.window->contentItem(), "hole_area");
        QCOMPARE(areas.size(), game->tot_holes());
        QTest::mousePress(stage.window, Qt::LeftButton, {}, stage.centre(areas[pulled]));
        QTest::mouseRelease(stage.window, Qt::LeftButton, {}, stage.centre(areas[pulled]));
        // No frame runs between the press and this check: the score has to change while the mouse
        // event is handled. The stars below do get 100 ms to appear.
        QCOMPARE(game->total_score(), 1);
        QVERIFY(stage.audio.starts_of("right") == 1 && stage.audio.starts_of("hit_1") == 1);
        stage.frames(100);
        QVERIFY(stage.find("stars"));
        QVERIFY(stage.shot("game-wackaweed-play"));

        // The spy is attached before the click so that a request sent too early would be counted
        // as well.
        QSignalSpy requests(stage.host(), &Screen::new_screen_event);
        QVERIFY(stage.click("back_btn"));
        // The host disappears at the click itself, while the turn to portrait and the request for
        // the next screen wait for the two delays that follow.
        QVERIFY(!stage.find("host"));
        stage.frames(ScreenGame::BACK_TURN_MS + ScreenGame::BACK_LEAVE_MS);
        QCOMPARE(requests.count(), 1);
        QVERIFY(!stage.stage.landscape());
    }

    // While the instructions or an end panel are up, a press on the garden beside the panel
    // reaches its hole: the hit sound plays and nothing else happens. A press on the panel's
    // card, off its button, stays there.
    void weeds_hear_presses_beside_a_panel()
    {
        GameStage stage;
        QVERIFY(stage.open("wackaweed", "cy"));
        auto* game = stage.game<Wackaweed>();
        QVERIFY(game);
        const QRectF window(QPointF(0, 0), stage.window->size());
        // A point of a hole that the panel's card does not cover.
        auto beside = [&](const QString& panel) -> QPoint {
            // Walks a grid of 4 pixel steps over the hole areas, starting 2 pixels inside their
            // edges, and returns the first point that is in the window and outside the card. The
            // comparison is made in scene coordinates, because card and holes have different
            // parents and scales. A result of (-1, -1) means no such point, which callers test
            // through x.
            QQuickItem* card = visible_item(stage.find(panel), "card");
            if (!card)
                return {-1, -1};
            const QRectF covered = card->mapRectToScene(QRectF(0, 0, card->width(), card->height()));
            for (QQuickItem* area : visible_items(stage.window->contentItem(), "hole_area")) {
                const QRectF r = area->mapRectToScene(QRectF(0, 0, area->width(), area->height()));
                for (qreal y = r.top() + 2; y < r.bottom() - 2; y += 4)
                    for (qreal x = r.left() + 2; x < r.right() - 2; x += 4)
                        if (!covered.contains(QPointF(x, y)) && window.contains(QPointF(x, y)))
                            return QPointF(x, y).toPoint();
            }
            return {-1, -1};
        };
        // The offset of 40 is in the card's own units and is scaled by the mapping. The panel must
        // be up when this is called, as the card is used without a null check.
        auto card_corner = [&](const QString& panel) {
            QQuickItem* card = visible_item(stage.find(panel), "card");
            return card->mapToScene(QPointF(40, card->height() - 40)).toPoint();
        };

        QVERIFY(stage.find("instructions"));
        QPoint at = beside("instructions");
        QVERIFY(at.x() >= 0);
        // The card is pressed first, while the count is still 0, so a press leaking through it to
        // a hole would show at once.
        QTest::mouseClick(stage.window, Qt::LeftButton, {}, card_corner("instructions"));
        QCOMPARE(stage.audio.starts_of(AllSounds::HIT), 0);
        QTest::mouseClick(stage.window, Qt::LeftButton, {}, at);
        QCOMPARE(stage.audio.starts_of(AllSounds::HIT), 1);
        QVERIFY(!game->game_in_progress());
        QVERIFY(stage.find("instructions"));

        // Left alone, the game is lost; the garden under the lose panel still hears presses.
        QVERIFY(stage.click("play_btn"));
        // Long enough for the game to run out with no press made, which leaves the hit count at
        // the 1 from before.
        stage.frames(32000);
        QVERIFY(!game->game_in_progress());
        QVERIFY(stage.find("try_again"));
        // Taken after the lost game, since sounds may have played during it; the presses that
        // follow must leave both counts as they are.
        const int right = stage.audio.starts_of(AllSounds::RIGHT);
        const int wrong = stage.audio.starts_of(AllSounds::WRONG);
        at = beside("try_again");
        QVERIFY(at.x() >= 0);
        QTest::mouseClick(stage.window, Qt::LeftButton, {}, card_corner("try_again"));
        QCOMPARE(stage.audio.starts_of(AllSounds::HIT), 1);
        QTest::mouseClick(stage.window, Qt::LeftButton, {}, at);
        QCOMPARE(stage.audio.starts_of(AllSounds::HIT), 2);
        QCOMPARE(game->total_score(), 0);
        QVERIFY(stage.audio.starts_of(AllSounds::RIGHT) == right && stage.audio.starts_of(AllSounds::WRONG) == wrong);
        QVERIFY(stage.find("try_again"));
        QVERIFY(stage.shot("game-wackaweed-lost"));
    }

    // The ball: play, then a press and a drag move Pib to the finger.
    void ball_through_the_view()
    {
        GameStage stage;
        QVERIFY(stage.open("ballGame", "cy"));
        auto* game = stage.game<BallGame>();
        QVERIFY(game);
        // The Welsh label shows that the language given to open has reached the view.
        QCOMPARE(stage.find("score_txt")->property("text").toString(), QString("Sgôr"));
        QVERIFY(stage.click("playbtn"));
        QVERIFY(game->ticking());
        QQuickItem* field = stage.find("field");
        // Points are given in the field's own coordinates and mapped to the window, so paddle_x
        // can be compared with the same number whatever the host's scale.
        QTest::mousePress(stage.window, Qt::LeftButton, {}, field->mapToScene(QPointF(500, 400)).toPoint());
        stage.frames(200);
        QCOMPARE(game->paddle_x(), 500.0);
        // The button is still down here, which makes this move a drag. The 200 ms after it let the
        // paddle arrive before it is read.
        QTest::mouseMove(stage.window, field->mapToScene(QPointF(120, 420)).toPoint());
        stage.frames(200);
        QCOMPARE(game->paddle_x(), 120.0);
        QTest::mouseRelease(stage.window, Qt::LeftButton, {}, field->mapToScene(QPointF(120, 420)).toPoint());
        // After the release the paddle has to stay at 120, even with two more seconds of play.
        stage.frames(2000);
        QCOMPARE(game->paddle_x(), 120.0);
        QVERIFY(stage.shot("game-ballGame-play"));
    }

    // A screen wider than 3:2 shows black at both sides, a narrower one black above and below:
    // the design is always whole.
    void host_fits_the_screen_data()
    {
        QTest::addColumn<QSize>("screen");
        QTest::addColumn<double>("scale");
        QTest::addColumn<QPointF>("origin");
        // Here the height decides: 720 / 640 = 1.125, the design becomes 1080 wide, and (1280 -
        // 1080) / 2 leaves 100 at each side.
        QTest::newRow("wide") << QSize(1280, 720) << 1.125 << QPointF(100, 0);
        // Here the width decides: the design becomes 682.7 high, the 85.3 left over is cut to 85,
        // and half of that is cut to 42.
        QTest::newRow("narrow") << QSize(1024, 768) << 1024 / 960.0 << QPointF(0, 42);
    }
    void host_fits_the_screen()
    {
        QFETCH(QSize, screen);
        QFETCH(double, scale);
        QFETCH(QPointF, origin);
        GameStage stage;
        // The callback runs between the turn and the launch, so the game is launched in a window
        // that already has the tested size. QTRY_COMPARE keeps the event loop turning until the
        // resize has arrived.
        QVERIFY(stage.open("wackaweed", "en", [&] {
            stage.window->resize(screen);
            QTRY_COMPARE(stage.window->size(), screen);
        }));
        QQuickItem* host = stage.find("host");
        QVERIFY(host);
        QCOMPARE(host->scale(), scale);
        QCOMPARE(host->mapToScene(QPointF(0, 0)), origin);
        // Maps the full 960 x 640 design, not just its origin, so a scale too large for the window
        // fails even when the origin is right.
        QVERIFY(QRectF(QPointF(0, 0), screen).contains(host->mapRectToScene(QRectF(0, 0, 960, 640))));
        QVERIFY(stage.shot(QString("game-host-%1x%2").arg(screen.width()).arg(screen.height())));
    }

    // Every game plays whole on a 4:3 tablet, a 16:10 tablet and a wide phone: the back arrow
    // and each game's outermost controls lie inside the window ("name" stands for every
    // visible item of that name).
    void games_whole_on_every_screen_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QStringList>("controls");
        QTest::addColumn<QSize>("screen");
        const QList<QPair<QString, QStringList>> games{
            {"wackaweed", {"light_1", "light_10", "gameTime", "hole_area", "play_btn"}},
            {"presentersComposer",
             {"btn_pib_1", "btn_rumpo_1", "btn_pib_8", "btn_rumpo_8", "fast_btn", "stop_btn", "game_title"}},
            {"drumkit", {"target"}},
            {"musicalPond", {"btn_frog1", "btn_frog2", "btn_frog3", "btn_duck"}},
            {"ballGame", {"field", "scoreno", "playbtn"}}};
        // Three sizes by five games give fifteen rows, named after key and size so that a failure
        // tells which pair broke.
        for (const QSize& screen : {QSize(1024, 768), QSize(1280, 800), QSize(2400, 1080)})
            for (const auto& [key, controls] : games)
                QTest::addRow("%s %dx%d", qPrintable(key), screen.width(), screen.height())
                    << key << controls << screen;
    }
    void games_whole_on_every_screen()
    {
        QFETCH(QString, key);
        QFETCH(QStringList, controls);
        QFETCH(QSize, screen);
        GameStage stage;
        QVERIFY(stage.open(key, "cy", [&] {
            stage.window->resize(screen);
            QTRY_COMPARE(stage.window->size(), screen);
        }));
        const QRectF window(QPointF(0, 0), screen);
        // The back arrow and the game's view are common to the games, so they are added here and
        // not in each row's list.
        for (const QString& name : QStringList{"back_btn", "game_view"} + controls) {
            const QList<QQuickItem*> items = visible_items(stage.window->contentItem(), name);
            // Without this an absent or misspelt name would give an empty list and pass unnoticed.
            QVERIFY2(!items.isEmpty(), qPrintable(name));
            for (QQuickItem* item : items) {
                const QRectF place = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
                QVERIFY2(window.contains(place), qPrintable(QString("%1 at %2,%3 %4x%5")
                                                                .arg(name)
                                                                .arg(place.x())
                                                                .arg(place.y())
                                                                .arg(place.width())
                                                                .arg(place.height())));
            }
        }
        QVERIFY(stage.shot(QString("game-%1-%2x%3").arg(key).arg(screen.width()).arg(screen.height())));
    }

    // The template plays through the host: made by the registry, tapped through its view.
    void template_game_runs_in_the_host()
    {
        // The registry passed in replaces the app's own and holds the template alone, so the host
        // finds it by key like any other game.
        GameStage stage(3, [](GameServices services) {
            GameRegistry games(services);
            games.add(TemplateGame::KEY, [](const GameServices& s) { return std::make_unique<TemplateGame>(s); });
            return games;
        });
        QVERIFY(stage.open(TemplateGame::KEY, "cy"));
        auto* game = stage.game<TemplateGame>();
        QVERIFY(game);
        QCOMPARE(game->title(), QString("Dal y seren!"));
        QVERIFY(stage.click("play"));
        // Each round gives the view 100 ms and looks the star up afresh, since click searches by
        // name every time; no position is carried over from the round before.
        for (int i = 0; i < TemplateGame::TARGET; ++i) {
            stage.frames(100);
            QVERIFY(stage.click("star"));
        }
        QCOMPARE(game->score(), TemplateGame::TARGET);
        QCOMPARE(stage.audio.starts_of("right"), TemplateGame::TARGET);
        QVERIFY(stage.find("panel"));
        QCOMPARE(game->title(), QString("Da iawn!"));
    }

    // A key with no game still opens the host, with a panel in the chosen language in place of a
    // game, and the back arrow leads out as usual.
    void unknown_key_panel()
    {
        GameStage stage;
        // Succeeds although no game is made: open asks for a host and a built view, not for a
        // game.
        QVERIFY(stage.open("spaceRace", "cy"));
        QQuickItem* title = stage.find("missing_title");
        QVERIFY(title);
        QCOMPARE(title->property("text").toString(), QString("Wps!"));
        QVERIFY(stage.shot("game-missing-cy"));
        QSignalSpy requests(stage.host(), &Screen::new_screen_event);
        QVERIFY(stage.click("back_btn"));
        stage.frames(ScreenGame::BACK_TURN_MS + ScreenGame::BACK_LEAVE_MS);
        QCOMPARE(requests.count(), 1);
    }

    // Welsh runs longer than English: every panel's texts fit in both.
    void panels_fit_data()
    {
        QTest::addColumn<QString>("language");
        QTest::newRow("cy") << "cy";
        QTest::newRow("en") << "en";
    }
    void panels_fit()
    {
        QFETCH(QString, language);
        {
            // The inner block closes the first window and its engine before the second stage is
            // built.
            GameStage stage;
            QVERIFY(stage.open("wackaweed", language));
            auto* game = stage.game<Wackaweed>();
            texts_fit(stage, "instructions");
            // Panels are switched directly, without playing to a win or a loss. The one before is
            // hidden first, and the 32 ms let the view catch up before its texts are measured.
            game->instructions()->hide();
            game->try_again()->show();
            stage.frames(32);
            texts_fit(stage, "try_again");
            game->try_again()->hide();
            game->win()->show();
            stage.frames(32);
            texts_fit(stage, "win");
            QVERIFY(stage.shot("game-wackaweed-win-" + language));
        }
        GameStage stage;
        QVERIFY(stage.open("ballGame", language));
        auto* game = stage.game<BallGame>();
        texts_fit(stage, "instructions");
        QVERIFY(stage.shot("game-ballGame-start-" + language));
        game->instructions()->hide();
        game->finish_panel()->show();
        stage.frames(32);
        texts_fit(stage, "finishClip");
    }
};

// Supplies a main with a GUI application, which the windows and fonts here need. The moc include
// after it is required because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(TestGameViews)
#include "test_game_views.moc"
