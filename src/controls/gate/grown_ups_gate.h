#pragma once

#include "controls/basic_button.h"
#include "controls/modal_box.h"
#include "platform/handle.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>

class Clock;
class QDomDocument;
class RandomSource;

// The grown-ups' gate: a task a grown-up does at once and a child who cannot read yet cannot.
// Three different numbers from one to nine are written in words in the current language
// ("seven, two, four"); the grown-up taps them in that order on a keypad of digits. Each
// showing, and each try after a wrong answer, has a new question. A wrong answer is shown for
// a moment, then the next question comes; the third closes the gate. The close button, the
// back key and a minute without a tap close it too. Nothing is sent anywhere.
//
// A guarded place makes one call: ask(context, action). The action runs once, after a right
// answer (at once while the gate is off); never when the gate closes unanswered, is asked
// again (the newer action replaces it) or when `context` has gone.
class GrownUpsGate : public ModalBox {
    Q_OBJECT
    Q_PROPERTY(QString gate_title READ gate_title NOTIFY texts_changed)
    Q_PROPERTY(QString gate_question READ gate_question NOTIFY texts_changed)
    // The question's numbers in words, "seven, two, four".
    Q_PROPERTY(QString gate_words READ gate_words NOTIFY question_changed)
    // "" or the wrong answer's notice.
    Q_PROPERTY(QString gate_notice READ gate_notice NOTIFY question_changed)
    // How many digits of this try have been tapped (0 to 3), for the marks over the keypad.
    Q_PROPERTY(int entered READ entered NOTIFY question_changed)
    Q_PROPERTY(QList<QObject*> keys READ key_objects CONSTANT)
    Q_PROPERTY(BasicButton* close_btn READ close_btn CONSTANT)
    // The close button's name for screen readers (it shows no text).
    Q_PROPERTY(QString close_name READ close_name NOTIFY texts_changed)

public:
    static constexpr int DIGITS = 3;
    static constexpr int TRIES = 3;
    // A wrong answer's notice stays this long before the next question (or the close).
    static constexpr int WRONG_PAUSE_MS = 1200;
    // Left unanswered this long, the gate closes.
    static constexpr int IDLE_CLOSE_MS = 60000;

    struct Services {
        Clock& clock;
        RandomSource& random;
    };
    explicit GrownUpsGate(Services services, QObject* parent = nullptr);
    ~GrownUpsGate() override;

    // The setting: off, every action runs at once. On by default.
    void set_on(bool on) { on_ = on; }
    bool on() const { return on_; }

    // The one call of a guarded place (see above).
    void ask(QObject* context, std::function<void()> action);
    // A tap on the keypad's key for digit (1 to 9).
    Q_INVOKABLE void press(int digit);
    // Closes it unanswered: its action never runs.
    Q_INVOKABLE void close();

    // The current language's texts (the shell's, at every language change).
    void setup_text(const QDomDocument& texts);

    const QString& gate_title() const { return title_; }
    const QString& gate_question() const { return question_; }
    QString gate_words() const;
    const QString& gate_notice() const { return notice_; }
    int entered() const { return int(entered_.size()); }
    // The question's digits, in order.
    const QList<int>& answer() const { return answer_; }
    int wrong_answers() const { return wrong_; }
    bool waiting() const { return bool(action_); }
    QList<QObject*> key_objects() const;
    // The keypad's key for digit (1 to 9).
    BasicButton* key(int digit) const;
    BasicButton* close_btn() { return &close_btn_; }
    const QString& close_name() const { return close_name_; }

    // Screenshot tour: the gate asked for nothing, and the same after a wrong answer.
    void tour_show();
    void tour_wrong();

signals:
    void texts_changed();
    void question_changed();
    // The gate was answered right and its action is about to run.
    void passed();

protected:
    BasicButton* back_button() override { return &close_btn_; }

private:
    void show_gate();
    void new_question();
    void judge();
    void after_wrong();
    void keys_on(bool on);
    void touch();
    void finish();

    Services services_;
    bool on_ = true;
    QList<BasicButton*> keys_;
    BasicButton close_btn_;
    QString title_;
    QString question_;
    QString wrong_txt_;
    QString close_name_;
    QStringList words_; // "one" to "nine"
    QList<int> answer_;
    QList<int> entered_;
    QString notice_;
    int wrong_ = 0;
    std::function<void()> action_;
    QPointer<QObject> context_;
    bool bound_ = false; // asked with a context
    QMetaObject::Connection context_gone_;
    Handle pause_;
    Handle idle_;
};

// The guarded places' call: ask(context, action) of the gate; without one, the action never
// runs (traced), so a place wired without a gate stays shut.
void ask_grown_up(GrownUpsGate* gate, QObject* context, std::function<void()> action);
