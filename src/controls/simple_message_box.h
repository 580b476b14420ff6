#pragma once

#include "controls/basic_button.h"
#include "controls/modal_box.h"

// A question with two answers. A click hides the box first, then reports ok_event() or
// cancel_event(), so a listener may show the box again at once.
class SimpleMessageBox : public MessageBox {
    Q_OBJECT
    Q_PROPERTY(BasicButton* ok_btn READ ok_btn CONSTANT)
    Q_PROPERTY(BasicButton* cancel_btn READ cancel_btn CONSTANT)

public:
    static inline const QString OK_EVENT = QStringLiteral("ok_event");
    static inline const QString CANCEL_EVENT = QStringLiteral("cancel_event");

    explicit SimpleMessageBox(QObject* parent = nullptr);

    BasicButton* ok_btn() const { return ok_btn_; }
    BasicButton* cancel_btn() const { return cancel_btn_; }

    Q_INVOKABLE void show_message(const QString& title, const QString& text, const QString& cancel_label,
                                  const QString& ok_label);
    Q_INVOKABLE void hide_message();
    Q_INVOKABLE void cleanup();

signals:
    void ok_event();
    void cancel_event();

protected:
    BasicButton* back_button() override { return cancel_btn_; }

private:
    BasicButton* ok_btn_;
    BasicButton* cancel_btn_;
};
