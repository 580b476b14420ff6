/*
 * Holds back an action until the question is answered right. ask() stores the action and shows the
 * gate, press() collects digits, and judge() either leads to finish(), which runs the action, or
 * starts a pause that ends in after_wrong(). Every way out passes through close(), which drops the
 * action and stops both timers.
 */
#include "controls/gate/grown_ups_gate.h"

#include "core/catalogue/catalogue.h"
#include "core/diagnostics.h"
#include "games/random_source.h"
#include "platform/clock.h"

#include <QDomDocument>

GrownUpsGate::GrownUpsGate(Services services, QObject* parent)
    : ModalBox(parent), services_(services), close_btn_(this)
{
    for (int digit = 1; digit <= 9; ++digit) {
        auto* key = new BasicButton(this);
        key->set_btn_txt(QString::number(digit));
        key->disable();
        keys_ << key;
        // Digits stand in for the words until setup_text() supplies them.
        words_ << QString::number(digit);
    }
    close_btn_.disable();
}

GrownUpsGate::~GrownUpsGate() = default;

QList<QObject*> GrownUpsGate::key_objects() const
{
    QList<QObject*> out;
    for (BasicButton* key : keys_)
        out << key;
    return out;
}

BasicButton* GrownUpsGate::key(int digit) const
{
    // A digit outside 1 to 9 gives null: 0 becomes index -1 and 10 becomes index 9, both out of
    // the list.
    return keys_.value(digit - 1, nullptr);
}

void GrownUpsGate::setup_text(const QDomDocument& texts)
{
    title_ = Catalogue::text(texts, QStringLiteral("gate_title"));
    question_ = Catalogue::text(texts, QStringLiteral("gate_question"));
    wrong_txt_ = Catalogue::text(texts, QStringLiteral("gate_wrong"));
    close_name_ = Catalogue::text(texts, QStringLiteral("gate_close_name"));
    for (int digit = 1; digit <= 9; ++digit) {
        const QString word = Catalogue::text(texts, QStringLiteral("gate_digit_%1").arg(digit)).trimmed();
        words_[digit - 1] = word.isEmpty() ? QString::number(digit) : word;
    }
    // A notice on display changes language too; an empty one must stay empty.
    if (!notice_.isEmpty())
        notice_ = wrong_txt_;
    emit texts_changed();
    emit question_changed();
}

QString GrownUpsGate::gate_words() const
{
    QStringList out;
    for (int digit : answer_)
        out << words_.value(digit - 1);
    return out.join(QStringLiteral(", "));
}

void GrownUpsGate::ask(QObject* context, std::function<void()> action)
{
    if (!action)
        return;
    if (!on_) {
        action();
        return;
    }
    // Otherwise the end of the earlier context would close the gate on the newer question.
    disconnect(context_gone_);
    action_ = std::move(action);
    context_ = context;
    // context_ is null both when no context was given and when it has since gone; this flag lets
    // finish() tell them apart.
    bound_ = context != nullptr;
    // A place that goes while its gate is up takes the gate with it.
    if (context)
        context_gone_ = connect(context, &QObject::destroyed, this, &GrownUpsGate::close);
    wrong_ = 0;
    show_gate();
}

void GrownUpsGate::show_gate()
{
    stop_listening();
    for (int digit = 1; digit <= 9; ++digit)
        listen(keys_[digit - 1], [this, digit] { press(digit); });
    listen(&close_btn_, [this] { close(); });
    new_question();
    set_shown(true);
    touch();
}

void GrownUpsGate::new_question()
{
    // ask() may come during the pause after a wrong answer; the waiting after_wrong() would then
    // act on the new question.
    pause_.cancel();
    const QList<int> last = answer_;
    // Three different digits, each drawn from those not taken yet.
    QList<int> left{1, 2, 3, 4, 5, 6, 7, 8, 9};
    answer_.clear();
    for (int i = 0; i < DIGITS; ++i)
        answer_ << left.takeAt(services_.random.below(int(left.size())));
    // Never the question just asked: its last digit moves on to the next one not in it.
    if (answer_ == last) {
        // The step wraps from 9 to 1 and skips digits already used: 7, 2, 1 tries 2, which is
        // taken, and ends as 7, 2, 3.
        int& end = answer_.last();
        do
            end = end % 9 + 1;
        while (answer_.indexOf(end) != DIGITS - 1);
    }
    entered_.clear();
    notice_.clear();
    emit question_changed();
}

void GrownUpsGate::press(int digit)
{
    // During the pause entered_ is still full, so the marks stay and further taps are ignored.
    if (!shown() || pause_.pending() || digit < 1 || digit > 9 || entered_.size() >= DIGITS)
        return;
    entered_ << digit;
    touch();
    emit question_changed();
    if (entered_.size() == DIGITS)
        judge();
}

void GrownUpsGate::judge()
{
    // Order counts: 7, 4, 2 does not answer 7, 2, 4.
    if (entered_ == answer_) {
        finish();
        return;
    }
    ++wrong_;
    notice_ = wrong_txt_;
    emit question_changed();
    pause_ = services_.clock.call_later(WRONG_PAUSE_MS, [this] { after_wrong(); });
}

void GrownUpsGate::after_wrong()
{
    // wrong_ is reset by ask() only, so the tries add up across the questions of one showing.
    if (wrong_ >= TRIES)
        close();
    else
        new_question();
}

void GrownUpsGate::touch()
{
    idle_ = services_.clock.call_later(IDLE_CLOSE_MS, [this] {
        trace(QStringLiteral("[GrownUpsGate] left unanswered: closed"));
        close();
    });
}

void GrownUpsGate::finish()
{
    // Both values are taken before close(), which clears action_ and context_. The action runs
    // last, so it may call ask() again without close() wiping the new request.
    auto action = std::move(action_);
    const bool place_gone = bound_ && context_.isNull();
    close();
    emit passed();
    if (action && !place_gone)
        action();
}

// answer_ is kept, so that new_question() can avoid repeating it at the next showing.
void GrownUpsGate::close()
{
    action_ = nullptr;
    disconnect(context_gone_);
    context_ = nullptr;
    pause_.cancel();
    idle_.cancel();
    stop_listening();
    for (BasicButton* key : std::as_const(keys_))
        key->disable();
    close_btn_.disable();
    entered_.clear();
    notice_.clear();
    set_shown(false);
    emit question_changed();
}

void GrownUpsGate::tour_show()
{
    // The empty lambda is needed because ask() ignores a null action.
    ask(this, [] {});
}

void GrownUpsGate::tour_wrong()
{
    // With the answer 7, 2, 4 the loop taps 1, 3 and 5, and the third tap brings up the notice.
    if (!shown())
        tour_show();
    // The first digits that are not the answer's.
    for (int digit = 1; entered_.size() < DIGITS && digit <= 9; ++digit)
        if (!answer_.contains(digit))
            press(digit);
}

void ask_grown_up(GrownUpsGate* gate, QObject* context, std::function<void()> action)
{
    if (!gate) {
        trace(QStringLiteral("[GrownUpsGate] no gate: the guarded action stays shut"));
        return;
    }
    gate->ask(context, std::move(action));
}
