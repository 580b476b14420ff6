#pragma once

#include "controls/basic_button.h"
#include "controls/modal_box.h"

class GlobalObject;

// The first start's language choice: two buttons labelled in their own language. A choice is
// stored, reported by complete() and then the box hides and detaches itself (detached(): the
// owner's view removes it).
class LanguageBox : public ModalBox {
    Q_OBJECT
    Q_PROPERTY(BasicButton* cy_btn READ cy_btn CONSTANT)
    Q_PROPERTY(BasicButton* en_btn READ en_btn CONSTANT)
    Q_PROPERTY(bool attached READ attached NOTIFY detached)

public:
    static inline const QString COMPLETE = QStringLiteral("complete");

    explicit LanguageBox(GlobalObject& global, QObject* parent = nullptr);

    BasicButton* cy_btn() const { return cy_btn_; }
    BasicButton* en_btn() const { return en_btn_; }
    bool attached() const { return attached_; }

    Q_INVOKABLE void show_message();
    Q_INVOKABLE void hide_message();
    Q_INVOKABLE void cleanup();

signals:
    void complete();
    void detached();

private:
    void choose(const QString& language);

    GlobalObject& global_;
    BasicButton* cy_btn_;
    BasicButton* en_btn_;
    bool attached_ = true;
};
