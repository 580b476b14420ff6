/*
 * Splits the action into type and name once, at construction, and lets hook and unhook decide
 * whether taps get through.
 */
#include "screens/intro/promo_holder.h"

PromoHolder::PromoHolder(const Content& content, QObject* parent)
    : QObject(parent),
      picture_url_(content.picture_url),
      picture_size_(content.picture_size),
      promo_txt_(content.promo_txt)
{
    play_btn_.set_btn_txt(content.btn_txt);
    play_btn_.disable();
    const qsizetype split = content.action.indexOf(QStringLiteral("::"));
    // "game::memory" gives type game and name memory; with no "::" the whole string is the type
    // and the name is empty.
    action_type_ = split < 0 ? content.action : content.action.left(split);
    action_name_ = split < 0 ? QString() : content.action.mid(split + 2);
}

void PromoHolder::set_visible(bool visible)
{
    if (visible == visible_)
        return;
    visible_ = visible;
    emit visible_changed();
}

void PromoHolder::hook()
{
    // Runs even when already hooked, so a second hook still enables the button.
    play_btn_.enable();
    if (hooked_)
        return;
    hooked_ = true;
    emit hooked_changed();
}

void PromoHolder::unhook()
{
    play_btn_.show_frame(BasicButton::FRAME_NORMAL);
    play_btn_.disable();
    if (!hooked_)
        return;
    hooked_ = false;
    emit hooked_changed();
}

void PromoHolder::play_tap(qreal x, qreal y, qreal w)
{
    if (hooked_)
        emit play_tapped(x, y, w);
}
