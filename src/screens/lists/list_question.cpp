/*
 * Ties the OK of a shared message box to one stored action, and takes both connections down again
 * once the question is answered, replaced or dropped.
 */
#include "screens/lists/list_question.h"

ListQuestion::ListQuestion(SimpleMessageBox& box, QObject* parent) : QObject(parent), box_(box) {}

ListQuestion::~ListQuestion()
{
    unhook();
}

void ListQuestion::ask(const Texts& texts, std::function<void()> on_ok)
{
    unhook();
    on_ok_ = std::move(on_ok);
    ok_ = connect(&box_, &SimpleMessageBox::ok_event, this, [this] {
        // The action may ask again: take it before running it.
        auto action = std::move(on_ok_);
        // Must come before the action runs: unhooking afterwards would remove the connections and
        // action of a question asked from inside it.
        unhook();
        if (action)
            action();
    });
    cancel_ = connect(&box_, &SimpleMessageBox::cancel_event, this, [this] { unhook(); });
    box_.show_message(texts.title, texts.text, texts.cancel, texts.ok);
}

void ListQuestion::drop()
{
    unhook();
    box_.hide_message();
}

void ListQuestion::unhook()
{
    disconnect(ok_);
    disconnect(cancel_);
    on_ok_ = nullptr;
}
