#include "games/composer/presenters_composer.h"
#include "games/random_source.h"
#include "platform/audio/recording_audio.h"
#include "platform/manual_clock.h"

#include <QtTest>

namespace {

// The composer on the manual clock: frame() is one display frame (one bar driver tick).
struct Composer {
    explicit Composer(const QString& language = "en") { game.init(language); }

    MC_NoteButton* b(const QString& name) const { return game.button_control()->button(name); }
    // A press on the grid that leaves no note on: the demonstration then presses nothing.
    void quiet()
    {
        ButtonControl* grid = game.button_control();
        grid->press(b("btn_rumpo_8"));
        grid->press(b("btn_rumpo_8"));
    }
    void on(const QString& name) { game.button_control()->press(b(name)); }
    // Bar 1 at x1; bar 2 far off to the right unless given.
    void bars(double x1, double x2 = 5000)
    {
        game.music_bar()->set_x(x1);
        game.music_bar2()->set_x(x2);
    }
    void frames(int n = 1) { clock.advance(qint64(n) * Clock::FRAME_MS); }
    // Sounds started at full volume since init (the notes and the voice-over), in order.
    QStringList heard() const
    {
        QStringList out;
        for (const QString& call : audio.calls)
            if (call.startsWith("start ") && call.contains(" 1.00 #"))
                out << call.section(' ', 1, 1);
        return out;
    }
    QStringList notes() const
    {
        QStringList out = heard();
        out.removeAll("voice_over_en");
        out.removeAll("voice_over_cy");
        return out;
    }
    double x1() const { return game.music_bar()->x(); }
    double x2() const { return game.music_bar2()->x(); }

    ManualClock clock;
    ScriptedRandom random;
    RecordingAudio audio{FileArea(PIB_DATA_DIR, false), clock};
    PresentersComposer game{GameServices{clock, random, audio, QUrl("file:///pictures/")}};
};

// A clock whose frame ticks come only when the test calls frame(now), as late as it likes.
class LateFrames : public ManualClock {
public:
    Handle on_frame(std::function<void(qint64)> fn) override
    {
        tick = std::move(fn);
        return Handle(std::make_shared<HandleState>());
    }
    void frame(qint64 at)
    {
        advance(at - now_ms());
        tick(at);
    }
    std::function<void(qint64)> tick;
};

} // namespace

class TestComposer : public QObject {
    Q_OBJECT
private slots:
    // The sixteen sounds in table order, each started once silently, then the voice-over of
    // the language; the title by language; the "play" tab selected; the bars take no taps.
    void init_builds_the_table_and_starts_play_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("voice");
        QTest::addColumn<int>("title");
        QTest::addColumn<QString>("title_text");
        QTest::newRow("en") << "en" << "voice_over_en" << 2 << "Composer Pib";
        QTest::newRow("cy") << "cy" << "voice_over_cy" << 1 << "Cyfansoddwr Pib";
        QTest::newRow("any other: Welsh") << "fr" << "voice_over_cy" << 1 << "Cyfansoddwr Pib";
    }
    void init_builds_the_table_and_starts_play()
    {
        QFETCH(QString, language);
        QFETCH(QString, voice);
        QFETCH(int, title);
        QFETCH(QString, title_text);
        Composer c(language);
        QStringList table = ImportSound::names();
        table.last() = voice;
        QCOMPARE(c.game.sound_table()->sounds(), table);
        QCOMPARE(c.audio.started, table + QStringList{voice});
        for (int i = 0; i < 16; ++i)
            QVERIFY2(c.audio.calls[i].endsWith(QString(" 1 0.00 #%1").arg(i + 1)), qPrintable(c.audio.calls[i]));
        QCOMPARE(c.audio.calls.last(), QString("start %1 1 1.00 #17").arg(voice));
        QCOMPARE(c.game.sound_table()->warm_up(), Audio::Playback(16));
        QCOMPARE(c.game.sound_table()->current(), Audio::Playback(17));
        QCOMPARE(c.game.game_title(), title);
        QCOMPARE(c.game.title_text(), title_text);
        TabbedButtons* tabs = c.game.tabbed_buttons();
        QCOMPARE(tabs->tab_named("play_btn")->frame(), 3);
        for (const char* other : {"fast_btn", "slow_btn", "stop_btn"})
            QCOMPARE(tabs->tab_named(other)->frame(), 1);
        QCOMPARE(c.game.music_control()->bar_speed(), 3.3);
        QCOMPARE(c.game.music_control()->the_speed_strng(), QString("play"));
        QVERIFY(!c.game.music_bar()->takes_taps() && !c.game.music_bar2()->takes_taps());
        QVERIFY(c.game.demonstrating());
    }

    // Forty buttons, column by column in character order, each with its character's sounds.
    void grid_buttons()
    {
        Composer c;
        const QList<QObject*> all = c.game.button_control()->buttons();
        QCOMPARE(all.size(), 40);
        QCOMPARE(all.first()->objectName(), QString("btn_pib_1"));
        QCOMPARE(all[4]->objectName(), QString("btn_rumpo_1"));
        QCOMPARE(all.last()->objectName(), QString("btn_rumpo_8"));
        MC_NoteButton* oska = c.b("btn_oska_6");
        QCOMPARE(c.game.button_control()->button(5, 2), oska);
        QCOMPARE(oska->sound_for("play"), QString("oska_sound"));
        QCOMPARE(oska->sound_for("fast"), QString("oska_fast_sound"));
        QCOMPARE(oska->sound_for("slow"), QString("oska_slow_sound"));
        QCOMPARE(oska->sound_for("stop"), QString());
    }

    // Open ranges on x with the fraction dropped; the gaps and outside belong to no column.
    void column_table_data()
    {
        QTest::addColumn<double>("x");
        QTest::addColumn<int>("column");
        const QList<std::pair<double, int>> rows{
            {-5, -1},  {0, -1},    {25, -1},   {25.9, -1}, {26, 0},    {119.9, 0}, {120, -1},  {132, -1},
            {145, -1}, {146, 1},   {239, 1},   {240, -1},  {261, 2},   {349.5, 2}, {350, -1},  {381, 3},
            {469, 3},  {496, 4},   {589, 4},   {611, 5},   {709, 5},   {710, -1},  {731, 6},   {824, 6},
            {846, 7},  {939.9, 7}, {940, -1},  {959, -1},  {960, -1},  {1500, -1}};
        for (const auto& [x, column] : rows)
            QTest::newRow(qPrintable(QString::number(x))) << x << column;
    }
    void column_table()
    {
        QFETCH(double, x);
        QFETCH(int, column);
        QCOMPARE(MusicControl::column_at(x), column);
    }

    // A note in column 1 sounds once the bar's x passes 25 (not 0), once per pass however long
    // the bar stays over the column; in the gap after it nothing sounds and the note is ready
    // for the next pass, which the other bar makes.
    void column_one_sounds_once_per_pass()
    {
        Composer c;
        c.quiet();
        c.on("btn_pib_1");
        c.bars(0);
        int frames = 0;
        while (c.notes().isEmpty() && frames++ < 100)
            c.frames();
        QCOMPARE(c.notes(), QStringList{"pib_sound"});
        QVERIFY(std::trunc(c.x1()) > 25 && c.x1() < 25 + 3.3 * 0.56 + 1);
        QCOMPARE(c.b("btn_pib_1")->frame(), 3);
        c.frames(40); // still over column 1
        QVERIFY(c.x1() < 120);
        QCOMPARE(c.notes().size(), 1);
        while (c.x1() < 121)
            c.frames();
        QCOMPARE(c.b("btn_pib_1")->frame(), 2);
        c.frames(5); // in the gap
        QCOMPARE(c.notes().size(), 1);
        c.bars(5000, 20); // the other bar's turn
        c.frames(10);
        QCOMPARE(c.notes(), (QStringList{"pib_sound", "pib_sound"}));
    }

    // The notes of a column sound together, each over what is still playing.
    void a_column_sounds_together()
    {
        Composer c;
        c.quiet();
        for (const char* name : {"btn_pib_2", "btn_oska_2", "btn_rumpo_2"})
            c.on(name);
        c.bars(150);
        c.frames();
        QCOMPARE(c.notes(), (QStringList{"pib_sound", "oska_sound", "rumpo_sound"}));
        QVERIFY(!c.audio.calls.join(' ').contains("stop"));
    }

    // A tempo change while a bar is over a column does not sound the column again in the new
    // recording; the next column uses it.
    void tempo_change_over_a_column()
    {
        Composer c;
        c.quiet();
        c.on("btn_fizzo_1");
        c.on("btn_fizzo_2");
        c.bars(100);
        c.frames();
        QCOMPARE(c.notes(), QStringList{"fizzo_sound"});
        c.game.tabbed_buttons()->manual_select("fast");
        c.frames(5);
        QCOMPARE(c.notes(), QStringList{"fizzo_sound"});
        while (c.notes().size() < 2 && c.x1() < 300)
            c.frames();
        QCOMPARE(c.notes(), (QStringList{"fizzo_sound", "fizzo_fast_sound"}));
        c.game.tabbed_buttons()->manual_select("slow");
        c.on("btn_fizzo_3");
        c.bars(262);
        c.frames();
        QCOMPARE(c.notes().last(), QString("fizzo_slow_sound"));
    }

    // "stop" holds the bars and makes the notes under them ready again every tick: "play"
    // sounds them again while the bar still stands over their column.
    void stop_then_play_over_a_column()
    {
        Composer c;
        c.quiet();
        c.on("btn_dunsel_4");
        c.bars(400);
        c.frames();
        QCOMPARE(c.notes(), QStringList{"dunsel_sound"});
        QCOMPARE(c.b("btn_dunsel_4")->frame(), 3);
        c.game.tabbed_buttons()->manual_select("stop");
        const double x = c.x1();
        c.frames(30);
        QCOMPARE(c.x1(), x);
        QCOMPARE(c.b("btn_dunsel_4")->frame(), 2);
        QCOMPARE(c.notes().size(), 1);
        QVERIFY(c.game.button_control()->active_buttons(1).isEmpty());
        c.game.tabbed_buttons()->manual_select("play");
        c.frames();
        QCOMPARE(c.notes(), (QStringList{"dunsel_sound", "dunsel_sound"}));
    }

    // Switching a note off does not stop its sound; on again while the bar is over it, it
    // sounds at the next tick.
    void switching_under_the_bar()
    {
        Composer c;
        c.quiet();
        c.on("btn_oska_5");
        c.bars(500);
        c.frames();
        const int running = c.audio.playing_count();
        c.on("btn_oska_5");
        QCOMPARE(c.b("btn_oska_5")->frame(), 1);
        QCOMPARE(c.audio.playing_count(), running);
        c.frames();
        QCOMPARE(c.notes().size(), 1);
        c.on("btn_oska_5");
        c.frames();
        QCOMPARE(c.notes(), (QStringList{"oska_sound", "oska_sound"}));
    }

    // The bars move by the clock: a late tick moves them as far as the ticks it stands for.
    void late_ticks_keep_the_speed()
    {
        LateFrames clock;
        ScriptedRandom random;
        RecordingAudio audio{FileArea(PIB_DATA_DIR, false), clock};
        PresentersComposer game{GameServices{clock, random, audio, QUrl("file:///pictures/")}};
        game.init("en");
        clock.frame(100);
        QCOMPARE(game.music_bar()->x(), 3.3 * 3.5);
        clock.frame(1100);
        QCOMPARE(game.music_bar()->x(), 3.3 * 3.5 + 3.3 * 35);
        QCOMPARE(game.music_bar2()->x(), 960 + 3.3 * 38.5);
    }

    // From the start the bars take turns: bar 1 sweeps the grid while bar 2 runs off to the
    // right; as bar 1 passes 935 bar 2 starts again from 0, and the other way round.
    void bars_take_turns()
    {
        Composer c;
        c.quiet();
        QCOMPARE(c.x1(), PresentersComposer::BAR1_START_X);
        QCOMPARE(c.x2(), PresentersComposer::BAR2_START_X);
        while (c.x1() <= MusicControl::TURN_X)
            c.frames();
        QVERIFY(c.x2() < 2);
        QVERIFY(c.x1() > 935);
        while (c.x2() <= MusicControl::TURN_X)
            c.frames();
        QVERIFY(c.x1() < 2);
        QVERIFY(c.x2() > 935);
        // About 8.1 s for a sweep at "play": two sweeps by now.
        QVERIFY(c.clock.now_ms() > 16000 && c.clock.now_ms() < 16400);
    }

    // Left alone, the demonstration switches three notes on at ticks 60, 75 and 90 and off
    // again at 180, 190 and 200; then it ends.
    void demonstration_left_alone()
    {
        Composer c;
        const QStringList demo{"btn_fizzo_3", "btn_oska_4", "btn_dunsel_5"};
        auto on = [&] {
            QList<bool> out;
            for (const QString& n : demo)
                out << c.b(n)->button_active();
            return out;
        };
        auto to_tick = [&](int tick) { c.clock.advance(qint64(tick) * PresentersComposer::DEMO_TICK_MS - c.clock.now_ms()); };
        to_tick(59);
        QCOMPARE(on(), (QList<bool>{false, false, false}));
        to_tick(60);
        QCOMPARE(on(), (QList<bool>{true, false, false}));
        to_tick(75);
        QCOMPARE(on(), (QList<bool>{true, true, false}));
        to_tick(90);
        QCOMPARE(on(), (QList<bool>{true, true, true}));
        to_tick(180);
        QCOMPARE(on(), (QList<bool>{false, true, true}));
        to_tick(199);
        QCOMPARE(on(), (QList<bool>{false, false, true}));
        to_tick(200);
        QCOMPARE(on(), (QList<bool>{false, false, false}));
        QVERIFY(c.game.demonstrating());
        to_tick(201);
        QVERIFY(!c.game.demonstrating());
        QCOMPARE(c.game.demo_ticks(), PresentersComposer::DEMO_END_TICK);
        // The first sweep heard all three.
        QCOMPARE(c.notes(), (QStringList{"fizzo_sound", "oska_sound", "dunsel_sound"}));
    }

    // A press on the grid stops the demonstration's presses: before tick 60 none is made; after
    // tick 75 the notes it switched on stay on.
    void demonstration_after_a_press_data()
    {
        QTest::addColumn<int>("press_at");
        QTest::addColumn<QList<bool>>("left_on");
        QTest::newRow("before tick 60") << 10 << QList<bool>{false, false, false};
        QTest::newRow("between 75 and 90") << 80 << QList<bool>{true, true, false};
    }
    void demonstration_after_a_press()
    {
        QFETCH(int, press_at);
        QFETCH(QList<bool>, left_on);
        Composer c;
        c.clock.advance(qint64(press_at) * PresentersComposer::DEMO_TICK_MS);
        c.on("btn_pib_8");
        QVERIFY(c.game.button_control()->button_made());
        c.clock.advance(250 * PresentersComposer::DEMO_TICK_MS);
        QList<bool> on;
        for (const char* n : {"btn_fizzo_3", "btn_oska_4", "btn_dunsel_5"})
            on << c.b(n)->button_active();
        QCOMPARE(on, left_on);
        QVERIFY(c.b("btn_pib_8")->button_active());
        QVERIFY(!c.game.demonstrating());
    }

    // endApp stops the demonstration, the bars, the sound table's playbacks and the tabs; the
    // host's stop of every sound leaves nothing pending on the clock.
    void end_app_leaves_nothing_running()
    {
        Composer c;
        c.clock.advance(3000);
        c.game.endApp();
        QVERIFY(!c.game.demonstrating());
        QVERIFY(!c.game.music_control()->running());
        QVERIFY(!c.audio.playing(c.game.sound_table()->current()));
        QVERIFY(!c.audio.playing(c.game.sound_table()->warm_up()));
        const double x = c.x1();
        c.game.tabbed_buttons()->tab_named("fast_btn")->release();
        QCOMPARE(c.game.music_control()->the_speed_strng(), QString("play"));
        const QList<bool> before{c.b("btn_fizzo_3")->button_active()};
        c.clock.advance(10000);
        QCOMPARE(c.x1(), x);
        QCOMPARE(QList<bool>{c.b("btn_fizzo_3")->button_active()}, before);
        c.audio.stop_all();
        QCOMPARE(c.clock.pending(), 0);
    }

    // Tabs: numbers and names; anything else is tab 0. A release selects its tab and sets
    // the tempo; the selected tab shows no pointer frames.
    void manual_select_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("selected");
        QTest::addColumn<double>("speed");
        QTest::newRow("0") << QVariant(0) << "fast_btn" << 3.7;
        QTest::newRow("1") << QVariant(1) << "slow_btn" << 2.7;
        QTest::newRow("2") << QVariant(2) << "play_btn" << 3.3;
        QTest::newRow("3") << QVariant(3) << "stop_btn" << 0.0;
        QTest::newRow("slow") << QVariant("slow") << "slow_btn" << 2.7;
        QTest::newRow("stop") << QVariant("stop") << "stop_btn" << 0.0;
        QTest::newRow("7") << QVariant(7) << "fast_btn" << 3.7;
        QTest::newRow("-1") << QVariant(-1) << "fast_btn" << 3.7;
        QTest::newRow("other name") << QVariant("quick") << "fast_btn" << 3.7;
        QTest::newRow("2 as text") << QVariant("2") << "fast_btn" << 3.7;
    }
    void manual_select()
    {
        QFETCH(QVariant, value);
        QFETCH(QString, selected);
        QFETCH(double, speed);
        Composer c;
        TabbedButtons* tabs = c.game.tabbed_buttons();
        tabs->manual_select(value);
        for (QObject* t : tabs->tabs())
            QCOMPARE(static_cast<MC_TabButton*>(t)->frame(), t->objectName() == selected ? 3 : 1);
        QCOMPARE(c.game.music_control()->bar_speed(), speed);
        QCOMPARE(tabs->tab_named(selected)->button_num, tabs->tabs().indexOf(tabs->tab_named(selected)));
    }

    void tab_pointer_frames()
    {
        Composer c;
        MC_TabButton* slow = c.game.tabbed_buttons()->tab_named("slow_btn");
        MC_TabButton* play = c.game.tabbed_buttons()->tab_named("play_btn");
        slow->pointer_over();
        QCOMPARE(slow->frame(), 2);
        slow->pointer_out();
        QCOMPARE(slow->frame(), 1);
        QVERIFY(!play->hand_cursor());
        play->pointer_over();
        play->pointer_out();
        QCOMPARE(play->frame(), 3);
        play->release(); // the selected tab again: still selected, still "play"
        QCOMPARE(play->frame(), 3);
        QCOMPARE(c.game.music_control()->the_speed_strng(), QString("play"));
        slow->pointer_over();
        slow->release();
        QCOMPARE(slow->frame(), 3);
        QCOMPARE(play->frame(), 1);
        QVERIFY(play->hand_cursor());
        QCOMPARE(c.game.music_control()->the_speed_strng(), QString("slow"));
    }

    // Another tempo name stops the bars and keeps the name; an unknown sound name plays nothing.
    void unknown_names()
    {
        Composer c;
        c.game.music_control()->update_speed("skip");
        QCOMPARE(c.game.music_control()->bar_speed(), 0.0);
        QCOMPARE(c.game.music_control()->the_speed_strng(), QString("play"));
        const int calls = int(c.audio.calls.size());
        c.game.sound_table()->play_sound("kazoo_sound");
        QCOMPARE(c.audio.calls.size(), calls);
    }
};

QTEST_GUILESS_MAIN(TestComposer)
#include "test_composer.moc"
