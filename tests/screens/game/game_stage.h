#pragma once

#include "core/global_object.h"
#include "core/screen_constants.h"
#include "games/game_registry.h"
#include "games/random_source.h"
#include "platform/audio/recording_audio.h"
#include "platform/lifecycle.h"
#include "platform/manual_clock.h"
#include "platform/stage.h"
#include "screens/game/screen_game.h"
#include "shell/main_shell.h"
#include "support/scripted_monitor.h"
#include "support/shell_window.h"

#include <QDir>
#include <QFont>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QtTest>
#include <functional>

// The app's window showing the game host with the app's games, offscreen, on the manual
// clock, with seeded chance and a sound layer of the given kind (the recording one unless told:
// a bench plays through the app's own). For view tests, shots and benches.
template <class AudioLayer = RecordingAudio>
struct GameStageOf {
    using Registry = std::function<GameRegistry(GameServices)>;

    explicit GameStageOf(quint32 seed = 7, Registry registry = app_games) : random(seed), make_games(std::move(registry))
    {
        global.init({dir.path(), "Android", QUrl("http://127.0.0.1:1/"), QUrl("http://127.0.0.1:1/")});
    }

    // Opens the window on the host with game `key`, runs the turn to landscape and the launch;
    // `before_launch` runs once the stage is landscape.
    bool open(const QString& key, const QString& language, const std::function<void()>& before_launch = {})
    {
        global.save_language(language);
        global.game_link = key;
        shell = std::make_unique<Main>(Main::Services{global, lifecycle, nullptr, "",
                                                      [this](const QString& name) -> std::unique_ptr<Screen> {
                                                          if (name != ScreenConstants::SCREEN_GAME)
                                                              return nullptr;
                                                          return std::make_unique<ScreenGame>(ScreenGame::Services{
                                                              global, clock, stage, audio, games});
                                                      },
                                                      GlobalObject::Setup{dir.path(), "Android", {}, {}}});
        window = open_shell_window(engine, *shell, stage);
        if (!window)
            return false;
        stage.attach_window(window);
        shell->init([](Main& m) { m.change_screen(ScreenConstants::SCREEN_GAME); });
        frames(ScreenGame::TURN_DELAY_MS + Clock::FRAME_MS);
        if (before_launch)
            before_launch();
        frames(ScreenGame::LAUNCH_DELAY_MS);
        return host() != nullptr && views_built(window->contentItem());
    }
    ScreenGame* host() const { return shell ? qobject_cast<ScreenGame*>(shell->current_screen()) : nullptr; }
    template <class G>
    G* game() const
    {
        return host() ? qobject_cast<G*>(host()->game()) : nullptr;
    }

    // Moves the clock on in display frames, letting the window catch up after each.
    void frames(qint64 ms)
    {
        // Rounds up to whole frames: with a FRAME_MS of 16, a call for 100 would take 7 steps and
        // move the clock by 112.
        for (qint64 done = 0; done < ms; done += Clock::FRAME_MS) {
            clock.advance(Clock::FRAME_MS);
            QCoreApplication::processEvents();
        }
    }
    // Needs an open window. Looks among visible items, so a null result also means hidden.
    QQuickItem* find(const QString& name, int nth = 0) const { return visible_item(window->contentItem(), name, nth); }
    QPoint centre(QQuickItem* item) const
    {
        return item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
    }
    // Presses and releases at the item's centre without moving the clock; call frames() afterwards
    // for anything timed.
    bool click(const QString& name)
    {
        QQuickItem* item = find(name);
        if (!item)
            return false;
        QTest::mouseClick(window, Qt::LeftButton, {}, centre(item));
        return true;
    }
    bool shot(const QString& name) const { return save_shot(window, name); }

    QTemporaryDir dir;
    ManualClock clock;
    Stage stage;
    ScriptedMonitors monitors;
    GlobalObject global{monitors.factory()};
    SeededRandom random;
    AudioLayer audio{FileArea(PIB_DATA_DIR, false), clock};
    Registry make_games;
    GameRegistry games = make_games(
        GameServices{clock, random, audio, QUrl::fromLocalFile(QStringLiteral(PIB_DATA_DIR "/img/games/"))});
    ManualLifecycle lifecycle;
    std::unique_ptr<Main> shell;
    QQmlApplicationEngine engine;
    QQuickWindow* window = nullptr;
};

using GameStage = GameStageOf<>;
