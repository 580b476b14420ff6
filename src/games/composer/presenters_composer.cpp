/*
 * Wires the sequencer's grid, sounds, two bars and tempo tabs together and runs a short
 * demonstration on a timer. init() connects the parts, selects the "play" tempo, starts the
 * voice-over and begins the demo ticks, which press notes from a fixed table until the count runs
 * out. endApp() stops the demo and the bars, then cleans up sounds and tabs.
 */
#include "games/composer/presenters_composer.h"

#include "platform/clock.h"

PresentersComposer::PresentersComposer(const GameServices& services)
    : Game(services, KEY),
      import_sound_(new ImportSound(audio(), this)),
      button_control_(new ButtonControl(this)),
      music_bar_(new MusicBar(BAR1_START_X, this)),
      music_bar2_(new MusicBar(BAR2_START_X, this)),
      music_control_(new MusicControl(clock(), this)),
      tabbed_buttons_(new TabbedButtons(this))
{
}

QString PresentersComposer::control_name(const QString& control, const QString& language) const
{
    if (control == u"slow_btn")
        return in_language(language, "Araf", "Slow");
    if (control == u"play_btn")
        return in_language(language, "Chwarae", "Play");
    if (control == u"fast_btn")
        return in_language(language, "Cyflym", "Fast");
    if (control == u"stop_btn")
        return in_language(language, "Stopio", "Stop");
    // A note: %1 the character, %2 its column.
    if (control == u"note")
        return in_language(language, "%1, colofn %2", "%1, column %2");
    return {};
}

QUrl PresentersComposer::view() const
{
    return QUrl(QStringLiteral("qrc:/pib/games/composer/ComposerView.qml"));
}

QString PresentersComposer::title_text() const
{
    // title_texts() lists English first, so game_title_ 2 reads index 0 and 1 reads index 1.
    return title_texts().at(game_title_ == 2 ? 0 : 1);
}

QStringList PresentersComposer::title_texts()
{
    return {QStringLiteral("Composer Pib"), QStringLiteral("Cyfansoddwr Pib")};
}

void PresentersComposer::init(const QString& language)
{
    button_control_->init(import_sound_);
    import_sound_->setup_sounds(language);
    music_control_->init(music_bar_, music_bar2_, button_control_);
    // Any other language leaves game_title_ as it was, which is Welsh from construction.
    if (language == u"en") {
        game_title_ = 2;
        emit title_changed();
    }
    tabbed_buttons_->setup_text(language);
    tabbed_buttons_->init(music_control_);
    // This counts as a release on the tab and sets the bars' tempo, so the tabs must already have
    // the music control.
    tabbed_buttons_->manual_select(QStringLiteral("play"));
    import_sound_->play_sound(ImportSound::VOICE_OVER);
    demo_ticks_ = 0;
    demo_ = clock().every(DEMO_TICK_MS, [this] { demo_tick(); });
}

void PresentersComposer::demo_tick()
{
    // Counting comes before the comparison, so the first tick is 1. The last press, at tick 200,
    // still goes out about 8.4 s in (200 × 42 ms); tick 201 ends the timer.
    ++demo_ticks_;
    if (demo_ticks_ >= DEMO_END_TICK) {
        demo_.cancel();
        return;
    }
    // Presses are held back here but the count goes on, so the timer still ends at tick 201.
    if (button_control_->button_made())
        return;
    // Each note is in the table twice: btn_fizzo_3 goes on at tick 60 and off at tick 180.
    for (const DemoPress& press : DEMONSTRATION)
        if (press.tick == demo_ticks_)
            if (MC_NoteButton* b = button_control_->button(QString::fromLatin1(press.button)))
                b->mousedown();
}

void PresentersComposer::endApp()
{
    // If the game ends before tick 201, the timer would otherwise go on pressing notes.
    demo_.cancel();
    music_control_->clear_events();
    import_sound_->cleanup();
    tabbed_buttons_->clean_up();
}

void PresentersComposer::play_for_show()
{
    static const char* const tune[] = {"btn_rumpo_1", "btn_pib_1",   "btn_dunsel_2", "btn_fizzo_2", "btn_rumpo_3",
                                       "btn_oska_3",  "btn_pib_4",   "btn_dunsel_4", "btn_rumpo_5", "btn_fizzo_5",
                                       "btn_oska_6",  "btn_pib_6",   "btn_dunsel_7", "btn_rumpo_7", "btn_fizzo_8",
                                       "btn_pib_8"};
    // Notes already active are skipped, so the tune can be laid over a grid that is partly filled.
    for (const char* name : tune) {
        MC_NoteButton* b = button_control_->button(QString::fromLatin1(name));
        if (b && !b->button_active())
            button_control_->press(b);
    }
}
