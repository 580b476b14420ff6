/*
 * Fills, shows and hides the progress box, pairing the spinner's start with showing and its
 * clean-up with hiding.
 */
#include "controls/update_message_box.h"

UpdateMessageBox::UpdateMessageBox(Clock& clock, QObject* parent)
    : MessageBox(parent), loading_arrow_(new LoadingSpin(clock, this))
{
}

void UpdateMessageBox::show_message(const QString& title, const QString& text)
{
    set_texts(title, text);
    show_update(QString());
    set_shown(true);
    loading_arrow_->init();
}

void UpdateMessageBox::show_update(const QString& text)
{
    // Null and empty strings compare equal in Qt, so emptying an already empty line sends no
    // signal.
    if (text == msg_txt2_)
        return;
    msg_txt2_ = text;
    emit msg_txt2_changed();
}

void UpdateMessageBox::hide_message()
{
    set_shown(false);
    loading_arrow_->clean_up();
}

void UpdateMessageBox::cleanup()
{
    hide_message();
}
