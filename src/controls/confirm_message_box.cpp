/*
 * Renews the button's listener on each show_message(), calling stop_listening() before listen() so
 * handlers do not pile up. A click closes the box through hide_message() before the owner hears of
 * it.
 */
#include "controls/confirm_message_box.h"

ConfirmMessageBox::ConfirmMessageBox(QObject* parent) : MessageBox(parent), ok_btn_(new BasicButton(this))
{
    ok_btn_->disable();
}

void ConfirmMessageBox::show_message(const QString& title, const QString& text, const QString& ok_label)
{
    set_texts(title, text);
    ok_btn_->set_btn_txt(ok_label);
    stop_listening();
    listen(ok_btn_, [this] {
        hide_message();
        emit ok_event();
    });
    set_shown(true);
}

void ConfirmMessageBox::hide_message()
{
    set_shown(false);
    ok_btn_->disable();
    stop_listening();
}

void ConfirmMessageBox::cleanup()
{
    hide_message();
}
