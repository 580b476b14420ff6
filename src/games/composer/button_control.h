#pragma once

#include "games/composer/mc_note_button.h"

#include <QList>
#include <QObject>
#include <QStringList>
#include <array>

class ImportSound;

// The composer's grid: eight columns of five note buttons, one per character (Pib, Fizzo,
// Oska, Dunsel, Rumpo), named btn_<character>_<column>. The bar driver tells it which column
// each bar is over; it sounds the notes that are on and remembers, per bar, which ones the bar
// has reached, to make them ready again once the bar has left the column.
class ButtonControl : public QObject {
    Q_OBJECT
    Q_PROPERTY(QList<QObject*> buttons READ buttons CONSTANT)
    Q_PROPERTY(bool button_made READ button_made NOTIFY made)
public:
    // Columns are numbered 1 up to one below this.
    static constexpr int column_amount = 9;
    static constexpr int COLUMNS = column_amount - 1;
    // The characters, in the order of a column's buttons.
    static const QStringList& characters();

    explicit ButtonControl(QObject* parent = nullptr);

    // Gives every button its character's slow, normal and fast sound names, and listens for
    // the first press on the grid.
    void init(ImportSound* sounds);
    // A press on one of the grid's buttons (the view).
    Q_INVOKABLE void press(QObject* button);

    void column_check(int column_index, int bar, const QString& tempo);
    void column_reset(int bar);

    bool button_made() const { return button_made_; }
    MC_NoteButton* button(const QString& name) const;
    MC_NoteButton* button(int column_index, int row) const { return button_array_.at(column_index).at(row); }
    // Every button, column 1 first, each column in character order.
    QList<QObject*> buttons() const;
    const QList<MC_NoteButton*>& active_buttons(int bar) const { return bar == 2 ? active_buttons_bar_2_ : active_buttons_bar_1_; }

signals:
    void made();

private:
    QList<MC_NoteButton*>& active(int bar) { return bar == 2 ? active_buttons_bar_2_ : active_buttons_bar_1_; }

    std::array<std::array<MC_NoteButton*, 5>, COLUMNS> button_array_{};
    bool button_made_ = false;
    bool listening_ = false;
    QList<MC_NoteButton*> active_buttons_bar_1_;
    QList<MC_NoteButton*> active_buttons_bar_2_;
};
