/*
 * Holds the grid of note buttons and passes bar positions on to them. init must give the buttons
 * their sounds before column_check can be heard; column_check then plays the notes that are on in
 * a column, and column_reset readies them when the bar moves on. Each bar has its own list, so a
 * bar that leaves resets only the notes it reached itself.
 */
#include "games/composer/button_control.h"

#include "games/composer/import_sound.h"

const QStringList& ButtonControl::characters()
{
    static const QStringList names{QStringLiteral("pib"), QStringLiteral("fizzo"), QStringLiteral("oska"),
                                   QStringLiteral("dunsel"), QStringLiteral("rumpo")};
    return names;
}

ButtonControl::ButtonControl(QObject* parent) : QObject(parent)
{
    for (int c = 0; c < COLUMNS; ++c)
        for (int r = 0; r < 5; ++r)
            button_array_[c][r] = new MC_NoteButton(characters().at(r), c + 1, this);
}

void ButtonControl::init(ImportSound* sounds)
{
    for (const auto& column : button_array_)
        for (MC_NoteButton* b : column) {
            const QString& who = b->character();
            b->setup_sound(who + QStringLiteral("_slow_sound"), who + QStringLiteral("_sound"),
                           who + QStringLiteral("_fast_sound"), sounds);
        }
    listening_ = true;
}

void ButtonControl::press(QObject* pressed)
{
    auto* b = qobject_cast<MC_NoteButton*>(pressed);
    // The view may hand over any object; one that is not a button of this grid is ignored.
    if (!b || b->parent() != this)
        return;
    b->mousedown();
    // Only the first press after init emits made; later ones just toggle the button.
    if (listening_) {
        listening_ = false;
        button_made_ = true;
        emit made();
    }
}

MC_NoteButton* ButtonControl::button(const QString& name) const
{
    for (const auto& column : button_array_)
        for (MC_NoteButton* b : column)
            if (b->objectName() == name)
                return b;
    return nullptr;
}

QList<QObject*> ButtonControl::buttons() const
{
    QList<QObject*> out;
    for (const auto& column : button_array_)
        for (MC_NoteButton* b : column)
            out << b;
    return out;
}

void ButtonControl::column_check(int column_index, int bar, const QString& tempo)
{
    if (column_index < 0 || column_index >= COLUMNS)
        return;
    for (MC_NoteButton* b : button_array_[column_index])
        if (b->button_active()) {
            b->music_over(tempo);
            // A repeated check adds the same button again, without effect: music_over returns
            // early on a note already played, and music_out on one already reset.
            active(bar) << b;
        }
}

void ButtonControl::column_reset(int bar)
{
    QList<MC_NoteButton*>& list = active(bar);
    for (MC_NoteButton* b : std::as_const(list))
        b->music_out();
    list.clear();
}
