/*
 * Holds a button's texts, variables, enabled flag and current frame, and signals their changes.
 * The pointer handlers move between the normal and the highlighted frame while the button is
 * enabled, through show_frame, which stays silent if nothing changes.
 */
#include "controls/basic_button.h"

BasicButton::BasicButton(QObject* parent) : QObject(parent) {}

void BasicButton::set_btn_txt(const QString& text)
{
    if (text == btn_txt_)
        return;
    btn_txt_ = text;
    emit btn_txt_changed();
}

void BasicButton::set_size_texts(const QStringList& texts)
{
    if (texts == size_texts_)
        return;
    size_texts_ = texts;
    // Shares the text's signal, so a listener to it must expect either value to have changed.
    emit btn_txt_changed();
}

void BasicButton::set_button_vars(const QVariantMap& vars)
{
    button_vars_ = vars;
    emit button_vars_changed();
}

void BasicButton::enable()
{
    if (enabled_)
        return;
    enabled_ = true;
    emit enabled_changed();
}

void BasicButton::disable()
{
    if (!enabled_)
        return;
    enabled_ = false;
    emit enabled_changed();
}

void BasicButton::cleanUp()
{
    disable();
}

// A frame other than the normal one is left alone.
void BasicButton::pointer_over()
{
    if (enabled_ && frame_ == FRAME_NORMAL)
        show_frame(FRAME_HIGHLIGHTED);
}

void BasicButton::pointer_out()
{
    if (enabled_ && frame_ == FRAME_HIGHLIGHTED)
        show_frame(FRAME_NORMAL);
}

// Returns true for a disabled button too.
bool BasicButton::pointer_up()
{
    if (enabled_)
        show_frame(FRAME_NORMAL);
    return true;
}

void BasicButton::click()
{
    emit clicked();
}

void BasicButton::show_frame(int frame)
{
    if (frame == frame_)
        return;
    frame_ = frame;
    emit frame_changed();
}
