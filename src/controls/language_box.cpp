#include "controls/language_box.h"

#include "core/global_object.h"

#include <QPointer>

LanguageBox::LanguageBox(GlobalObject& global, QObject* parent)
    : ModalBox(parent), global_(global), cy_btn_(new BasicButton(this)), en_btn_(new BasicButton(this))
{
    cy_btn_->disable();
    en_btn_->disable();
}

void LanguageBox::show_message()
{
    // The two names are one kind of label: drawn at one size.
    const QStringList names{QStringLiteral("Cymraeg"), QStringLiteral("English")};
    cy_btn_->set_btn_txt(names[0]);
    en_btn_->set_btn_txt(names[1]);
    cy_btn_->set_size_texts(names);
    en_btn_->set_size_texts(names);
    stop_listening();
    listen(cy_btn_, [this] { choose(GlobalObject::LANG_CY); });
    listen(en_btn_, [this] { choose(GlobalObject::LANG_EN); });
    set_shown(true);
}

void LanguageBox::hide_message()
{
    set_shown(false);
    cy_btn_->disable();
    en_btn_->disable();
    stop_listening();
    // Nothing sets attached_ back to true, so detached() goes out at most once, at the first hide,
    // even when cleanup() follows a choice.
    if (attached_) {
        attached_ = false;
        emit detached();
    }
}

void LanguageBox::cleanup()
{
    hide_message();
}

void LanguageBox::choose(const QString& language)
{
    global_.save_language(language);
    // The owner's completion handler runs while the box is still attached, and may delete it.
    QPointer<LanguageBox> self(this);
    emit complete();
    if (self)
        hide_message();
}
