/*
 * Keeps one note button's state and plays its note when a bar passes. The frame mirrors the state:
 * 1 is off, 2 is on and waiting, 3 is on and sounded. mousedown switches the button on or off,
 * music_over takes it from waiting to sounded, and music_out takes it back.
 */
#include "games/composer/mc_note_button.h"

#include "games/composer/import_sound.h"

MC_NoteButton::MC_NoteButton(const QString& character, int column, QObject* parent)
    : QObject(parent), character_(character), column_(column)
{
    setObjectName(QStringLiteral("btn_%1_%2").arg(character).arg(column));
}

void MC_NoteButton::setup_sound(const QString& slow, const QString& normal, const QString& fast, ImportSound* sounds)
{
    slow_ = slow;
    normal_ = normal;
    fast_ = fast;
    sounds_ = sounds;
}

void MC_NoteButton::show(int frame)
{
    if (frame_ == frame)
        return;
    frame_ = frame;
    emit changed();
}

void MC_NoteButton::mousedown()
{
    if (button_active_) {
        button_active_ = false;
        button_playing_ = true;
        show(1);
    } else {
        button_active_ = true;
        // A button switched on under a bar counts as not yet played, so the next column_check
        // there sounds it.
        button_playing_ = false;
        show(2);
    }
}

QString MC_NoteButton::sound_for(const QString& tempo) const
{
    if (tempo == u"play")
        return normal_;
    if (tempo == u"fast")
        return fast_;
    if (tempo == u"slow")
        return slow_;
    return {};
}

void MC_NoteButton::music_over(const QString& tempo)
{
    // The playing flag lets a note sound once per passing, however often the column is checked.
    if (!button_active_ || button_playing_)
        return;
    if (sounds_)
        sounds_->play_sound(sound_for(tempo));
    button_playing_ = true;
    show(3);
}

void MC_NoteButton::music_out()
{
    if (!button_active_ || !button_playing_)
        return;
    button_playing_ = false;
    show(2);
}
