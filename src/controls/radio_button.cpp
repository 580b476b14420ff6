/*
 * Groups buttons so that selecting one puts its peers back to the normal frame. A button knows
 * only the peers given to its own connectButtons(), so each member needs that call.
 */
#include "controls/radio_button.h"

#include <QVariantList>

RadioButton::RadioButton(QObject* parent) : BasicButton(parent) {}

void RadioButton::connectButtons(const QList<BasicButton*>& list)
{
    radio_list_.clear();
    QVariantList stored;
    for (BasicButton* button : list) {
        // Kept as a QPointer, which turns null when the button is deleted; radio_list() skips
        // those.
        radio_list_ << button;
        stored << QVariant::fromValue<QObject*>(button);
    }
    QVariantMap vars = button_vars();
    // The edit is made on a copy, so it must be written back.
    vars.insert(RADIO_LIST, stored);
    set_button_vars(vars);
}

QList<BasicButton*> RadioButton::radio_list() const
{
    QList<BasicButton*> list;
    for (const auto& button : radio_list_)
        if (button)
            list << button.data();
    return list;
}

void RadioButton::selected()
{
    show_frame(FRAME_SELECTED);
    for (BasicButton* button : radio_list())
        button->show_frame(FRAME_NORMAL);
}

void RadioButton::cleanUp()
{
    disable();
    radio_list_.clear();
    if (button_vars().contains(RADIO_LIST)) {
        QVariantMap vars = button_vars();
        vars.remove(RADIO_LIST);
        set_button_vars(vars);
    }
}

bool RadioButton::pointer_up()
{
    return false;
}
