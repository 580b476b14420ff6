/*
 * Keeps a box's shown state, click connections and texts, and signals only real changes.
 */
#include "controls/modal_box.h"

void ModalBox::set_shown(bool shown)
{
    if (shown == shown_)
        return;
    shown_ = shown;
    emit shown_changed();
}

// Cuts the clicks but leaves the buttons enabled; a box disables them itself.
void ModalBox::stop_listening()
{
    for (const auto& connection : std::as_const(listening_))
        disconnect(connection);
    listening_.clear();
}

void MessageBox::set_texts(const QString& title, const QString& text)
{
    if (title != msg_title_) {
        msg_title_ = title;
        emit msg_title_changed();
    }
    if (text != msg_txt_) {
        msg_txt_ = text;
        emit msg_txt_changed();
    }
}
