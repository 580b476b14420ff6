#pragma once

#include "controls/basic_button.h"
#include "controls/modal_box.h"

// A message with one button. A click hides the box first, then reports ok_event(), so a
// listener may show the box again at once.
class ConfirmMessageBox : public MessageBox {
    Q_OBJECT
    Q_PROPERTY(BasicButton* ok_btn READ ok_btn CONSTANT)

public:
    static inline const QString OK_EVENT = QStringLiteral("ok_event");

    explicit ConfirmMessageBox(QObject* parent = nullptr);

    BasicButton* ok_btn() const { return ok_btn_; }

    Q_INVOKABLE void show_message(const QString& title, const QString& text, const QString& ok_label);
    Q_INVOKABLE void hide_message();
    Q_INVOKABLE void cleanup();

signals:
    void ok_event();

protected:
    // The one button only acknowledges the notice ("OK", "Back"): the back key does the same.
    BasicButton* back_button() override { return ok_btn_; }

private:
    BasicButton* ok_btn_;
};
