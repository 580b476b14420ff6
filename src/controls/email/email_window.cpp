/*
 * Runs the form from its opening to the end of a send. show_email() connects the buttons and
 * fields; a click on the send button checks both addresses, then wait_for_file() holds the send
 * back until the photo file is ready, and send_now() hands the texts to a new EmailAttachment.
 * on_sent() brings the outcome back to the form, while the uploader removes the photo file and
 * itself without the form's help. Connections are kept in three groups, hooks_, send_hook_ and
 * uploader_hooks_, because each is dropped at a different moment.
 */
#include "controls/email/email_window.h"

#include "core/catalogue/catalogue.h"
#include "core/global_object.h"
#include "core/mail/email_attachment.h"
#include "platform/clock.h"


namespace {
constexpr int LONGEST_ADDRESS = 254;
constexpr int LONGEST_MESSAGE = 1000;
} // namespace

EmailWindow::EmailWindow(Services services, QObject* parent) : ModalBox(parent), services_(std::move(services))
{
    for (NativeText* field : {&from_email_txt_, &to_email_txt_, &msg_txt_}) {
        // Auto-correction and capitals would alter an address while it is typed, so both are off
        // for the two address fields and on for the message.
        const bool address = field != &msg_txt_;
        field->set_fontFamily(QStringLiteral("Andika"));
        field->set_fontSize(FIELD_FONT_SIZE);
        field->set_width(FIELD_WIDTH);
        field->set_autoCorrect(!address);
        field->set_autoCapitalize(address ? QStringLiteral("none") : QStringLiteral("sentence"));
        field->set_softKeyboardType(address ? QStringLiteral("email") : QStringLiteral("default"));
        field->set_returnKeyLabel(address ? QStringLiteral("next") : QStringLiteral("done"));
        field->set_maxChars(address ? LONGEST_ADDRESS : LONGEST_MESSAGE);
        field->set_visible(false);
    }
    // The closed state is set by the same path as a later close. The default texts are still empty
    // here; setup_text() fills them.
    hide_email();
}

EmailWindow::~EmailWindow()
{
    detach_uploader();
}

bool EmailWindow::is_valid_address(const QString& address)
{
    // The uploader's rule: what passes here is never refused further on.
    return EmailAttachment::is_valid_address(address);
}

void EmailWindow::setup_text(const QDomDocument& texts, const QString& language)
{
    Q_UNUSED(language);
    const auto t = [&texts](const char* key) { return Catalogue::text(texts, QString::fromLatin1(key)); };
    email_title_ = t("email_friend_title");
    from_lbl_ = t("email_from_lbl");
    to_lbl_ = t("email_to_lbl");
    sub_lbl_ = t("email_sub_lbl");
    msg_lbl_ = t("email_msg_lbl");
    kelpo_txt_ = t("email_kelpo_submit");
    ok_btn_.set_btn_txt(t("email_send"));
    cancel_btn_.set_btn_txt(t("cancel_txt"));
    from_default_ = t("email_from_txt");
    to_default_ = t("email_to_txt");
    sub_default_ = t("email_sub_txt");
    msg_default_ = t("email_msg_txt");
    invalid_txt_ = t("email_invalid");
    uploading_txt_ = t("email_uploading");
    failed_txt_ = t("email_failed");
    emit texts_changed();
    set_message(QString());
    // Must come after the defaults are read, since it copies them into the fields. Anything typed
    // so far is replaced.
    restore_email();
}

void EmailWindow::restore_email()
{
    send_opacity_ = 1;
    error_box_from_ = false;
    error_box_to_ = false;
    kelpo_submit_ = STUDIO_ON;
    // A remembered sender is set dark, so untouched() is false and the address can pass the check
    // without the user entering the field; in grey it would be refused.
    const QString& remembered = services_.global.from_email;
    from_email_txt_.set_text(remembered.isEmpty() ? from_default_ : remembered);
    from_email_txt_.set_color(remembered.isEmpty() ? DEFAULT_GREY : TEXT_DARK);
    to_email_txt_.set_text(to_default_);
    to_email_txt_.set_color(DEFAULT_GREY);
    sub_txt_ = sub_default_;
    msg_txt_.set_text(msg_default_);
    msg_txt_.set_color(DEFAULT_GREY);
    message_txt_.clear();
    changed();
}

void EmailWindow::show_email(const QString& img_path)
{
    // A send from an earlier opening may still be under way: it ends by itself (and takes its
    // own file), but its outcome is not this form's.
    detach_uploader();
    // Reset at each opening, so set_ready(true) counts only when it comes after this call.
    ready_ = false;
    img_path_ = img_path;
    set_shown(true);
    ok_btn_.enable();
    cancel_btn_.enable();
    kelpo_active_ = true;
    for (const auto& c : std::as_const(hooks_))
        disconnect(c);
    hooks_.clear();
    hooks_ << connect(&cancel_btn_, &BasicButton::clicked, this, &EmailWindow::cancel_clicked);
    attach_send();
    // Each hook holds a pointer to the default text, not a copy, so after a language change the
    // focus handler compares with the new default.
    for (auto [field, default_text] : {std::pair{&from_email_txt_, &from_default_}, std::pair{&to_email_txt_, &to_default_},
                                       std::pair{&msg_txt_, &msg_default_}}) {
        field->set_visible(true);
        hooks_ << connect(field, &NativeText::focus_in, this, [this, field, default_text] { on_focus(field, *default_text); });
    }
    changed();
}

// Leaves the uploader attached: a send already handed over still reports to on_sent() after the
// form has closed, until show_email() or clean_up() detaches it.
void EmailWindow::hide_email()
{
    restore_email();
    set_shown(false);
    kelpo_active_ = false;
    ok_btn_.disable();
    cancel_btn_.disable();
    disconnect(send_hook_);
    for (const auto& c : std::as_const(hooks_))
        disconnect(c);
    hooks_.clear();
    for (NativeText* field : {&from_email_txt_, &to_email_txt_, &msg_txt_})
        field->set_visible(false);
    // A send still waiting for its file would go out with the defaults restored above.
    retest_.cancel();
    changed();
}

void EmailWindow::clean_up()
{
    restore_email();
    hide_email();
    ok_btn_.disable();
    detach_uploader();
}

void EmailWindow::attach_send()
{
    // Dropping the old connection first keeps it at one however often this is called; two would
    // start two sends from one click.
    disconnect(send_hook_);
    send_hook_ = connect(&ok_btn_, &BasicButton::clicked, this, &EmailWindow::send_clicked);
}

void EmailWindow::set_message(const QString& text)
{
    if (text == message_txt_)
        return;
    message_txt_ = text;
    changed();
}

void EmailWindow::on_focus(NativeText* field, const QString& default_text)
{
    if (field->text() == default_text)
        field->set_text(QString());
    // The colour changes even when the text stays, so a field once entered counts as touched, also
    // if it is left empty.
    field->set_color(TEXT_DARK);
}

void EmailWindow::kelpo_clicked()
{
    if (!kelpo_active_)
        return;
    kelpo_submit_ = kelpo_submit_ == STUDIO_ON ? STUDIO_OFF : STUDIO_ON;
    changed();
}

void EmailWindow::cancel_clicked()
{
    // Listeners still find the form shown and filled. They must leave it alive, as hide_email()
    // runs on it afterwards.
    emit close();
    hide_email();
}

void EmailWindow::send_clicked()
{
    error_box_from_ = false;
    error_box_to_ = false;
    message_txt_.clear();
    // Both addresses are checked before either result is acted on, so two bad ones light both
    // boxes at once. The message is not checked: left untouched, its default text is sent.
    const bool from_ok = !untouched(from_email_txt_) && is_valid_address(from_email_txt_.text());
    const bool to_ok = !untouched(to_email_txt_) && is_valid_address(to_email_txt_.text());
    if (!from_ok) {
        error_box_from_ = true;
        message_txt_ = invalid_txt_;
    }
    if (!to_ok) {
        error_box_to_ = true;
        message_txt_ = invalid_txt_;
    }
    if (from_ok && to_ok) {
        ok_btn_.disable();
        send_opacity_ = DIMMED;
        // disable() does not stop clicked() from arriving, so without this a second click would
        // start a second send.
        disconnect(send_hook_);
        message_txt_ = uploading_txt_;
        // Stored as soon as both addresses pass, before the outcome is known; restore_email()
        // fills it in from then on.
        services_.global.from_email = from_email_txt_.text();
    }
    changed();
    if (from_ok && to_ok)
        wait_for_file();
}

// Tests ready_ at once and then every RETEST_MS, with no limit on the tries: a file ready 1200 ms
// after the click is found at the 1500 ms test. The pending call is kept in retest_, which lets
// hide_email() cancel it and makes sending() true during the wait.
void EmailWindow::wait_for_file()
{
    if (ready_) {
        send_now();
        return;
    }
    retest_ = services_.clock.call_later(RETEST_MS, [this] { wait_for_file(); });
    changed();
}

QString EmailWindow::photo_path() const
{
    // A stored file wins over an installed one with the same path. Removal after a send goes to
    // the storage area only.
    if (services_.storage.exists(img_path_))
        return services_.storage.path(img_path_);
    return services_.bundle.path(img_path_);
}

void EmailWindow::send_now()
{
    const QString kelpo = kelpo_submit_ == STUDIO_ON ? QStringLiteral("yes") : QStringLiteral("no");
    // Has no parent and is held by no member, because it must be able to outlive the form.
    auto* uploader = new EmailAttachment(services_.http, services_.global.kelpo_link);
    // Once the send has ended, worked or not, the photo file goes, whether or not anyone still
    // listens: the form may have been cancelled or the screen left meanwhile.
    const auto finished = [uploader, storage = services_.storage, path = img_path_] {
        storage.remove(path);
        // Deferred, since this runs inside a signal of the object being deleted.
        uploader->deleteLater();
    };
    // With the uploader as their context, these two connections survive detach_uploader() and the
    // form's destruction. Being made first, they run before on_sent().
    connect(uploader, &EmailAttachment::email_success, uploader, finished);
    connect(uploader, &EmailAttachment::email_failed, uploader, finished);
    // Set before sendEmail(): if the outcome came during that call, on_sent() would clear the
    // flag, and setting it afterwards would leave sending() stuck at true.
    uploading_ = true;
    uploader_hooks_ << connect(uploader, &EmailAttachment::email_success, this, [this] { on_sent(true); });
    uploader_hooks_ << connect(uploader, &EmailAttachment::email_failed, this, [this] { on_sent(false); });
    uploader->sendEmail(to_email_txt_.text(), from_email_txt_.text(), msg_txt_.text(), sub_txt_, photo_path(), kelpo);
    changed();
}

void EmailWindow::detach_uploader()
{
    for (const auto& c : std::as_const(uploader_hooks_))
        disconnect(c);
    uploader_hooks_.clear();
    uploading_ = false;
}

void EmailWindow::on_sent(bool success)
{
    // Done first, so sending() no longer counts this upload when state_changed() goes out below.
    detach_uploader();
    if (!success) {
        // The button stays off: the way on is Cancel, and the next show_email.
        set_message(failed_txt_);
        changed();
        return;
    }
    send_opacity_ = 1;
    ok_btn_.enable();
    // After a cancel the form is hidden and its send hook dropped; connecting it again would let a
    // hidden form send.
    if (shown())
        attach_send();
    changed();
    emit email_success();
}
