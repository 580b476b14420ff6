#pragma once

#include "controls/loading_spin.h"
#include "controls/modal_box.h"

class Clock;

// The start-up's progress box: title, text, a progress line and a spinner. No buttons.
class UpdateMessageBox : public MessageBox {
    Q_OBJECT
    Q_PROPERTY(QString msg_txt2 READ msg_txt2 NOTIFY msg_txt2_changed)
    Q_PROPERTY(LoadingSpin* loading_arrow READ loading_arrow CONSTANT)

public:
    explicit UpdateMessageBox(Clock& clock, QObject* parent = nullptr);

    const QString& msg_txt2() const { return msg_txt2_; }
    LoadingSpin* loading_arrow() const { return loading_arrow_; }

    // Shows the texts with an empty progress line and starts the spinner.
    Q_INVOKABLE void show_message(const QString& title, const QString& text);
    // Sets the progress line only.
    Q_INVOKABLE void show_update(const QString& text);
    Q_INVOKABLE void hide_message();
    Q_INVOKABLE void cleanup();

signals:
    void msg_txt2_changed();

private:
    LoadingSpin* loading_arrow_;
    QString msg_txt2_;
};
