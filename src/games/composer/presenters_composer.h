#pragma once

#include "games/composer/button_control.h"
#include "games/composer/import_sound.h"
#include "games/composer/music_control.h"
#include "games/composer/tabbed_buttons.h"
#include "games/game.h"
#include "platform/handle.h"

// The composer: a step sequencer for children. Five characters' notes in eight columns, two
// bars sweeping across taking turns, four tempo tabs. At the start a voice-over explains, and
// a short demonstration switches three notes on and off again unless the child presses the
// grid first.
class PresentersComposer : public Game, public GameInit, public GameEndApp {
    Q_OBJECT
    Q_PROPERTY(ButtonControl* button_control READ button_control CONSTANT)
    Q_PROPERTY(MusicBar* music_bar READ music_bar CONSTANT)
    Q_PROPERTY(MusicBar* music_bar2 READ music_bar2 CONSTANT)
    Q_PROPERTY(TabbedButtons* tabbed_buttons READ tabbed_buttons CONSTANT)
    Q_PROPERTY(int game_title READ game_title NOTIFY title_changed)
    Q_PROPERTY(QString title_text READ title_text NOTIFY title_changed)
    Q_PROPERTY(QStringList title_texts READ title_texts CONSTANT)
    Q_PROPERTY(QVariantList columns READ columns CONSTANT)
public:
    static inline const QString KEY = QStringLiteral("presentersComposer");
    // The demonstration's frame ticks: 24 a second, so its presses come 2.5 s to 3.75 s in,
    // while the first bar sweeps over columns 3 to 5, and the notes go off again as the sweep
    // ends. The bars move on the display's frames, by the clock.
    static constexpr int DEMO_TICK_MS = 42;
    static constexpr int DEMO_END_TICK = 201;
    // Where the bars start: one at the grid's left, the other off to the right.
    static constexpr double BAR1_START_X = 0;
    static constexpr double BAR2_START_X = 960;

    struct DemoPress {
        int tick;
        const char* button;
    };
    static constexpr DemoPress DEMONSTRATION[] = {{60, "btn_fizzo_3"}, {75, "btn_oska_4"},  {90, "btn_dunsel_5"},
                                                  {180, "btn_fizzo_3"}, {190, "btn_oska_4"}, {200, "btn_dunsel_5"}};

    explicit PresentersComposer(const GameServices& services);

    void init(const QString& language) override;
    void endApp() override;
    QUrl view() const override;
    QString control_name(const QString& control, const QString& language) const override;
    // The tour's picture of play: the child's own tune on the grid.
    void play_for_show() override;

    ButtonControl* button_control() const { return button_control_; }
    MusicBar* music_bar() const { return music_bar_; }
    MusicBar* music_bar2() const { return music_bar2_; }
    TabbedButtons* tabbed_buttons() const { return tabbed_buttons_; }
    MusicControl* music_control() const { return music_control_; }
    ImportSound* sound_table() const { return import_sound_; }
    // 1 Welsh, 2 English.
    int game_title() const { return game_title_; }
    QString title_text() const;
    // The title in every language, drawn at one size.
    static QStringList title_texts();
    static QVariantList columns() { return MusicControl::column_ranges(); }
    bool demonstrating() const { return demo_.pending(); }
    int demo_ticks() const { return demo_ticks_; }

signals:
    void title_changed();

private:
    void demo_tick();

    ImportSound* import_sound_;
    ButtonControl* button_control_;
    MusicBar* music_bar_;
    MusicBar* music_bar2_;
    MusicControl* music_control_;
    TabbedButtons* tabbed_buttons_;
    int game_title_ = 1;
    int demo_ticks_ = 0;
    Handle demo_;
};
