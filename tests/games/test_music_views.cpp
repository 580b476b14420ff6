#include "games/composer/presenters_composer.h"
#include "games/drumkit/drumkit.h"
#include "games/pond/musical_pond.h"
#include "screens/game/game_stage.h"

#include <QPointingDevice>
#include <QSignalSpy>
#include <memory>

// The drum kit, the musical pond and the composer in the game host, in the app's window
// offscreen: touches through the views. With PIB_SHOT_DIR set, the renders are written there.
class TestMusicViews : public QObject {
    Q_OBJECT

    static QPoint on(GameStage& stage, const QString& drum)
    {
        QQuickItem* d = stage.find(drum);
        return d ? stage.centre(visible_item(d, "target")) : QPoint();
    }

private slots:
    void initTestCase() { QGuiApplication::setFont(QFont(QStringLiteral("Andika"))); }

    // Two fingers on two drums strike both; lifting them stops the animations, not the sounds.
    // The kit's touch points end with the host: the default input (two-finger gestures) is back.
    void drums_with_two_fingers()
    {
        GameStage stage;
        QVERIFY(stage.open(Drumkit::KEY, "en"));
        auto* kit = stage.game<Drumkit>();
        QVERIFY(kit);
        QVERIFY(stage.stage.touch_points());
        QVERIFY(stage.shot("game-drumkit-start"));

        const std::unique_ptr<QPointingDevice> fingers(QTest::createTouchDevice());
        const QPoint snare = on(stage, "drum_1");
        const QPoint cymbal = on(stage, "drum_6");
        QTest::touchEvent(stage.window, fingers.get()).press(0, snare).press(1, cymbal);
        QCOMPARE(stage.audio.started, (QStringList{"snare", "cymbal"}));
        QCOMPARE(kit->drum(1)->clip()->frame(), Drum::HIT);
        QCOMPARE(kit->drum(6)->clip()->frame(), Drum::HIT);
        stage.frames(100);
        QVERIFY(stage.find("bang"));
        QVERIFY(stage.shot("game-drumkit-play"));
        QTest::touchEvent(stage.window, fingers.get()).release(0, snare).release(1, cymbal);
        QCOMPARE(kit->drum(1)->clip()->frame(), 1);
        QCOMPARE(kit->drum(6)->clip()->frame(), 1);
        QCOMPARE(stage.audio.playing_count(), 2);

        // The kick's face lies in front of the toms' stand: the front drum takes the touch.
        QTest::mouseClick(stage.window, Qt::LeftButton, {}, on(stage, "drum_5"));
        QCOMPARE(stage.audio.started.last(), QString("kick"));

        stage.shell->clean_up();
        QVERIFY(!stage.stage.touch_points());
        QCOMPARE(stage.audio.playing_count(), 0);
    }

    // With the default input only one finger plays: the second is not reported on its own.
    void default_input_takes_one_finger()
    {
        GameStage stage;
        QVERIFY(stage.open(Drumkit::KEY, "cy"));
        stage.stage.set_touch_points(false);
        stage.frames(32);
        const std::unique_ptr<QPointingDevice> fingers(QTest::createTouchDevice());
        const QPoint first = on(stage, "drum_2");
        QTest::touchEvent(stage.window, fingers.get()).press(0, first);
        QTest::touchEvent(stage.window, fingers.get()).stationary(0).press(1, on(stage, "drum_3"));
        QCOMPARE(stage.audio.started, QStringList{"smalltom"});
    }

    // A tap wakes a frog to sing (its loop turned up, never restarted), another sends it back
    // to sleep; the duck sings from the start.
    void pond_wakes_with_a_tap()
    {
        GameStage stage;
        QVERIFY(stage.open(MusicalPond::KEY, "cy"));
        auto* pond = stage.game<MusicalPond>();
        QVERIFY(pond);
        auto face = [&](const QString& animal) {
            QQuickItem* a = stage.find(animal);
            return a ? visible_item(a, "character")->property("source").toUrl().fileName() : QString();
        };
        QCOMPARE(face("btn_frog2"), QString("frog2_sleep.svg"));
        QVERIFY(face("btn_duck").startsWith("duck_s") && face("btn_duck") != "duck_sleep.svg");
        QVERIFY(stage.shot("game-musicalPond-start"));
        QVERIFY(stage.click("btn_frog2"));
        QVERIFY(!pond->btn_frog2()->muted());
        QVERIFY(stage.click("btn_frog1"));
        stage.frames(200);
        QVERIFY(face("btn_frog2") != "frog2_sleep.svg");
        QVERIFY(stage.find("notes", 2));
        QVERIFY(stage.shot("game-musicalPond-play"));
        QVERIFY(stage.click("btn_frog2"));
        QVERIFY(pond->btn_frog2()->muted());
        QCOMPARE(stage.audio.started.size(), 4);
    }

    // The composer: the title of the language, a press on a note, the bar sounding it, the
    // tabs by touch; back to the game list.
    void composer_through_the_view_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("title");
        QTest::newRow("cy") << "cy" << "Cyfansoddwr Pib";
        QTest::newRow("en") << "en" << "Composer Pib";
    }
    void composer_through_the_view()
    {
        QFETCH(QString, language);
        QFETCH(QString, title);
        GameStage stage;
        QVERIFY(stage.open(PresentersComposer::KEY, language));
        auto* game = stage.game<PresentersComposer>();
        QVERIFY(game);
        QQuickItem* text = stage.find("game_title");
        QCOMPARE(text->property("text").toString(), title);
        QVERIFY(!text->property("truncated").toBool());
        QVERIFY(text->property("paintedWidth").toReal() <= text->width() + 1);
        QCOMPARE(visible_items(stage.window->contentItem(), "face").size(), 40);
        QVERIFY(stage.shot("game-presentersComposer-start-" + language));

        QVERIFY(stage.click("btn_pib_2"));
        QVERIFY(stage.click("btn_rumpo_2"));
        QVERIFY(game->button_control()->button_made());
        QCOMPARE(game->button_control()->button("btn_pib_2")->frame(), 2);
        game->music_bar()->set_x(140);
        stage.frames(100);
        QCOMPARE(game->button_control()->button("btn_pib_2")->frame(), 3);
        QCOMPARE(stage.audio.started.mid(17), (QStringList{"pib_sound", "rumpo_sound"}));
        QVERIFY(stage.shot("game-presentersComposer-play-" + language));

        QVERIFY(stage.click("stop_btn"));
        QCOMPARE(game->music_control()->the_speed_strng(), QString("stop"));
        QCOMPARE(game->tabbed_buttons()->tab_named("stop_btn")->frame(), 3);
        const double x = game->music_bar()->x();
        stage.frames(200);
        QCOMPARE(game->music_bar()->x(), x);
        QVERIFY(stage.click("fast_btn"));
        QCOMPARE(game->music_control()->bar_speed(), 3.7);

        QSignalSpy requests(stage.host(), &Screen::new_screen_event);
        QVERIFY(stage.click("back_btn"));
        stage.frames(ScreenGame::BACK_TURN_MS + ScreenGame::BACK_LEAVE_MS);
        QCOMPARE(requests.count(), 1);
        stage.shell->clean_up();
        QCOMPARE(stage.audio.playing_count(), 0);
    }
};

QTEST_MAIN(TestMusicViews)
#include "test_music_views.moc"
