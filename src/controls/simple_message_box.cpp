/*
 * Fills the two buttons' labels, shows the box and turns a click on either button into its signal,
 * with the listeners living only from show_message() to hide_message().
 */
#include "controls/simple_message_box.h"

SimpleMessageBox::SimpleMessageBox(QObject* parent)
    : MessageBox(parent), ok_btn_(new BasicButton(this)), cancel_btn_(new BasicButton(this))
{
    ok_btn_->disable();
    cancel_btn_->disable();
}

void SimpleMessageBox::show_message(const QString& title, const QString& text, const QString& cancel_label,
                                    const QString& ok_label)
{
    set_texts(title, text);
    cancel_btn_->set_btn_txt(cancel_label);
    ok_btn_->set_btn_txt(ok_label);
    // The box may still be up from an earlier call; its listeners go first so that one click is
    // not reported twice.
    stop_listening();
    listen(cancel_btn_, [this] {
        hide_message();
        emit cancel_event();
    });
    listen(ok_btn_, [this] {
        hide_message();
        emit ok_event();
    });
    set_shown(true);
}

void SimpleMessageBox::hide_message()
{
    set_shown(false);
    ok_btn_->disable();
    cancel_btn_->disable();
    stop_listening();
}

void SimpleMessageBox::cleanup()
{
    hide_message();
}
