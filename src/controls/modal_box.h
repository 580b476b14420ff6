#pragma once

#include "controls/basic_button.h"

#include <QList>
#include <QObject>
#include <QString>

// A modal panel that is either hidden or shown; its view takes every touch while shown and
// none while hidden. Boxes listen to their buttons' clicks only while they want answers.
//
// The device's back key reaches the box shown last first: it presses the box's back button
// (its cancel, or the one button of a notice) as a tap would. A box without one, or whose
// button is off, keeps the key and does nothing.
class ModalBox : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool shown READ shown NOTIFY shown_changed)
    // This box is the shown box that was shown last: the keys are its own.
    Q_PROPERTY(bool topmost READ is_topmost NOTIFY topmost_changed)

public:
    ~ModalBox() override;

    bool shown() const { return shown_; }
    bool is_topmost() const { return topmost() == this; }

    // The shown box that was shown last, or nullptr.
    static ModalBox* topmost();
    void back_key();

signals:
    void shown_changed();
    void topmost_changed();

protected:
    explicit ModalBox(QObject* parent = nullptr) : QObject(parent) {}

    void set_shown(bool shown);
    // The button the back key presses; none by default.
    virtual BasicButton* back_button() { return nullptr; }
    // Enables the button and calls on_click on each of its clicks, until stop_listening().
    template <typename Fn>
    void listen(BasicButton* button, Fn on_click)
    {
        button->enable();
        listening_ << connect(button, &BasicButton::clicked, this, on_click);
    }
    void stop_listening();

private:
    bool shown_ = false;
    QList<QMetaObject::Connection> listening_;
};

// A box with a title and a message text.
class MessageBox : public ModalBox {
    Q_OBJECT
    Q_PROPERTY(QString msg_title READ msg_title NOTIFY msg_title_changed)
    Q_PROPERTY(QString msg_txt READ msg_txt NOTIFY msg_txt_changed)

public:
    const QString& msg_title() const { return msg_title_; }
    const QString& msg_txt() const { return msg_txt_; }

signals:
    void msg_title_changed();
    void msg_txt_changed();

protected:
    explicit MessageBox(QObject* parent = nullptr) : ModalBox(parent) {}
    void set_texts(const QString& title, const QString& text);

private:
    QString msg_title_;
    QString msg_txt_;
};
