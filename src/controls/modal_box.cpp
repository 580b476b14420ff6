/*
 * Keeps the stack of shown boxes that decides which one is topmost. set_shown() and the destructor
 * edit the list and then tell the boxes whose place at the top changed.
 */
#include "controls/modal_box.h"

namespace {
// The shown boxes, in the order they were shown (one thread).
QList<ModalBox*>& shown_boxes()
{
    // The list does not own its boxes; each removes itself when hidden or destroyed.
    static QList<ModalBox*> boxes;
    return boxes;
}

// Tells the box that was on top and the one on top now.
void restack(ModalBox* was, ModalBox* now)
{
    if (was == now)
        return;
    if (was)
        emit was->topmost_changed();
    if (now)
        emit now->topmost_changed();
}
} // namespace

ModalBox::~ModalBox()
{
    ModalBox* was = topmost();
    shown_boxes().removeAll(this);
    ModalBox* now = topmost();
    // Only the newly uncovered box is told, as the old one is being destroyed.
    if (was == this && now)
        emit now->topmost_changed();
}

ModalBox* ModalBox::topmost()
{
    return shown_boxes().isEmpty() ? nullptr : shown_boxes().constLast();
}

void ModalBox::back_key()
{
    BasicButton* button = back_button();
    if (shown_ && button && button->enabled())
        button->click();
}

void ModalBox::set_shown(bool shown)
{
    if (shown == shown_)
        return;
    // Flag and list are both updated before any signal, so handlers see the final state. With A
    // then B shown, hiding A leaves B on top and sends no topmost_changed; hiding B tells both.
    shown_ = shown;
    ModalBox* was = topmost();
    shown_boxes().removeAll(this);
    if (shown)
        shown_boxes().append(this);
    emit shown_changed();
    restack(was, topmost());
}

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
