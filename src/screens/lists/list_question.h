#pragma once

#include "controls/simple_message_box.h"

#include <QObject>
#include <QString>
#include <functional>

// One question at a time on a list's msg_box, with the action of its OK. Asking replaces any
// earlier question and its action; cancel, OK and drop() leave no action behind.
class ListQuestion : public QObject {
    Q_OBJECT
public:
    struct Texts {
        QString title;
        QString text;
        QString cancel;
        QString ok;
    };

    explicit ListQuestion(SimpleMessageBox& box, QObject* parent = nullptr);
    ~ListQuestion() override;

    void ask(const Texts& texts, std::function<void()> on_ok);
    // Hides the box and forgets the action.
    void drop();
    bool pending() const { return bool(on_ok_); }

private:
    void unhook();

    SimpleMessageBox& box_;
    std::function<void()> on_ok_;
    QMetaObject::Connection ok_;
    QMetaObject::Connection cancel_;
};
