/*
 * Runs the sign-in dialog from its text fields to the answer of the community site. OK passes
 * through three stages: the fields are tested, the site's reachability is checked, and only then
 * are the credentials sent; the reply either sets the global username and emits close() or becomes
 * a message. Registering has a reachability check of its own, followed by the grown-ups gate and
 * the browser. The pending flags and request_ tell which answers are still wanted, and hiding the
 * dialog clears them all. The fields exist between init() and clean_up(), so the methods here
 * allow for their being null.
 */
#include "controls/login/login_message_box.h"

#include "controls/login/credential_check.h"
#include "core/catalogue/catalogue.h"
#include "core/diagnostics.h"
#include "core/global_object.h"
#include "controls/gate/grown_ups_gate.h"
#include "platform/browser.h"

#include <algorithm>

// The checks take their factory from services_, not from the parameter, which has been moved from
// by then. This relies on services_ being declared before them in the class.
LoginMessageBox::LoginMessageBox(Services services, QObject* parent)
    : ModalBox(parent), services_(std::move(services)), ok_check_(services_.monitors), register_check_(services_.monitors)
{
    // Both stay off until show_message() enables them through listen().
    ok_btn_.disable();
    cancel_btn_.disable();
    connect(&ok_check_, &CheckConnection::found_connection, this, [this] { on_ok_check(true); });
    connect(&ok_check_, &CheckConnection::lost_connection, this, [this] { on_ok_check(false); });
    connect(&register_check_, &CheckConnection::found_connection, this, [this] { on_register_check(true); });
    connect(&register_check_, &CheckConnection::lost_connection, this, [this] { on_register_check(false); });
}

LoginMessageBox::~LoginMessageBox()
{
    // The connections are cut by hand because QObject drops them only in its own destructor, after
    // this class's members are gone; a signal sent in between would reach a half-destroyed box.
    abandon_checks();
    stop_listening();
    for (const auto& c : std::as_const(field_listeners_))
        disconnect(c);
}

void LoginMessageBox::init()
{
    // Lets init() be called again: the earlier pair is released before a new one is made.
    drop_fields();
    const auto make = [](bool password) {
        auto field = std::make_unique<NativeText>(1);
        field->set_returnKeyLabel(password ? QStringLiteral("go") : QStringLiteral("next"));
        field->set_displayAsPassword(password);
        field->set_autoCorrect(true);
        field->set_fontSize(FIELD_FONT_SIZE);
        field->set_borderThickness(0);
        field->set_fontFamily(BRAND_FONT);
        field->set_width(FIELD_WIDTH);
        field->set_visible(false);
        return field;
    };
    username_ = make(false);
    password_ = make(true);
    // Filled before fields_changed, so the view receives fields that are ready. If the texts are
    // not loaded yet the placeholders are empty, and setup_text() fills them in later.
    restore();
    emit fields_changed();
}

void LoginMessageBox::setup_text(const QDomDocument& texts, const QString& language)
{
    Q_UNUSED(language);
    const auto text = [&](const char* key) { return Catalogue::text(texts, QString::fromLatin1(key)); };
    msg_title_ = text("login_title");
    username_lbl_ = text("username_lbl");
    password_lbl_ = text("password_lbl");
    username_default_ = text("username_default");
    password_default_ = text("password_default");
    error_no_connection_ = text("loginerror_no_connection");
    error_not_found_ = text("loginerror_not_found");
    error_occurred_ = text("loginerror_occurred");
    error_wait_minute_ = text("loginerror_wait_minute");
    error_wait_minutes_ = text("loginerror_wait_minutes");
    cancel_btn_.set_btn_txt(text("cancel_txt"));
    ok_btn_.set_btn_txt(text("ok_txt"));
    register_btn_.set_btn_txt(text("register_btn"));
    emit texts_changed();
    // Puts the new placeholders in place; this also discards typed text and clears the message.
    restore();
}

void LoginMessageBox::restore()
{
    for (auto [field, placeholder] : {std::pair{username_.get(), &username_default_}, std::pair{password_.get(), &password_default_}}) {
        if (!field)
            continue;
        // A field that kept the focus from an earlier showing gets no focus-in to clear it:
        // it starts empty, as focusing it would leave it.
        const bool focused = field->focused();
        // Text and colour change together, since the colour is the only record of whether the text
        // is a placeholder.
        field->set_text(focused ? QString() : *placeholder);
        field->set_color(focused ? TEXT_DARK : PLACEHOLDER_GREY);
    }
    set_message(QString());
}

void LoginMessageBox::show_message()
{
    // Old connections go first: showing the dialog twice would otherwise run ok() twice for one
    // click.
    stop_listening();
    for (const auto& c : std::as_const(field_listeners_))
        disconnect(c);
    field_listeners_.clear();
    set_shown(true);
    restore();
    listen(&ok_btn_, [this] { ok(); });
    listen(&cancel_btn_, [this] { cancel(); });
    listen(&register_btn_, [this] { register_clicked(); });
    for (NativeText* field : {username_.get(), password_.get()}) {
        if (!field)
            continue;
        field->set_visible(true);
        field_listeners_ << connect(field, &NativeText::focus_in, this, [this, field] { on_focus_in(field); });
        field_listeners_ << connect(field, &NativeText::key_up, this, [this, field](int code) { on_key_up(field, code); });
    }
}

void LoginMessageBox::hide_message()
{
    set_shown(false);
    for (NativeText* field : {username_.get(), password_.get()})
        if (field)
            field->set_visible(false);
    ok_btn_.disable();
    cancel_btn_.disable();
    stop_listening();
    for (const auto& c : std::as_const(field_listeners_))
        disconnect(c);
    field_listeners_.clear();
    // An answer that comes after the dialog went away must not sign anyone in.
    abandon_checks();
}

void LoginMessageBox::clean_up()
{
    // Hiding comes first, while the fields are still there to be made invisible and their
    // listeners to be disconnected.
    hide_message();
    drop_fields();
}

void LoginMessageBox::drop_fields()
{
    if (!username_ && !password_)
        return;
    // Deleted once the view has let go of them (it releases them from the stage).
    std::unique_ptr<NativeText> fields[] = {std::move(username_), std::move(password_)};
    // The members are already null here, so a view that reads username_field() or password_field()
    // in answer to this signal gets nullptr and lets go of the old fields.
    emit fields_changed();
    for (auto& field : fields)
        if (field)
            field.release()->deleteLater();
}

void LoginMessageBox::set_message(const QString& text)
{
    if (text == message_txt_)
        return;
    message_txt_ = text;
    emit message_txt_changed();
}

bool LoginMessageBox::is_placeholder(const NativeText* field)
{
    return field && field->color() == PLACEHOLDER_GREY;
}

void LoginMessageBox::on_focus_in(NativeText* field)
{
    // The colour must be tested before it is set to dark. Only the first focus empties the field;
    // on a later one the typed text stays.
    if (is_placeholder(field))
        field->set_text(QString());
    field->set_color(TEXT_DARK);
}

void LoginMessageBox::on_key_up(NativeText* field, int key_code)
{
    // The user name's keys are traced by their code. The password field's are not traced at
    // all: their codes, or even their count, would tell the password.
    if (field == username_.get())
        trace(QStringLiteral("ev.keyCode: ") + QString::number(key_code));
    if (key_code != NativeText::KEY_RETURN)
        return;
    // Return moves on to the other field while that one is untouched, and otherwise acts as OK. A
    // missing other field is no placeholder, so it leads to ok(), which returns without sending.
    NativeText* other = field == username_.get() ? password_.get() : username_.get();
    if (is_placeholder(other))
        other->assignFocus();
    else
        ok();
}

void LoginMessageBox::ok()
{
    if (checking())
        return;
    set_message(QString());
    if (!username_ || !password_)
        return;
    // A field still showing its placeholder holds nothing typed (the Welsh password placeholder
    // is a space): nothing is sent, and the first field still to fill gets the focus.
    for (NativeText* field : {username_.get(), password_.get()}) {
        // The colour is tested as well as the text, because placeholder text would pass as typed.
        // Typed text is not trimmed, so spaces alone count as filled in.
        if (is_placeholder(field) || field->text().isEmpty()) {
            field->assignFocus();
            return;
        }
    }
    // Asked before the reachability check, so a refused address shows its error without any
    // connection being tried.
    if (!CredentialCheck::keeps_secrets(services_.community_url)) {
        trace(QStringLiteral("[LoginMessageBox] not sent: the community address is neither https nor this machine"));
        set_message(error_occurred_);
        return;
    }
    // Set before the check starts, since on_ok_check() ignores a report that finds this flag off.
    ok_check_pending_ = true;
    emit checking_changed();
    if (!services_.monitors) {
        on_ok_check(false);
        return;
    }
    ok_check_.check_url(services_.community_url, false);
}

void LoginMessageBox::on_ok_check(bool reachable)
{
    // The first report clears the flag, so a further one, or one after abandon_checks(), is
    // dropped and one OK leads to one request at most.
    if (!ok_check_pending_)
        return;
    ok_check_pending_ = false;
    if (!reachable || !username_ || !password_) {
        set_message(error_no_connection_);
        emit checking_changed();
        return;
    }
    // The texts are read now, not when OK was tapped. The callback holds a bare this, so the
    // handle is kept in request_ for abandon_checks() to cancel on hiding or destruction. When
    // send refuses the address, the callback runs before request_ is assigned.
    request_ = CredentialCheck::send(services_.http, services_.community_url, username_->text(), password_->text(),
                                     [this](const CredentialReply& reply) {
                                         emit checking_changed();
                                         switch (reply.outcome) {
                                         case CredentialReply::CORRECT:
                                             // The name is the one the site returned, not the one
                                             // typed, and it is set before close() so that the
                                             // owner's handler already finds it.
                                             services_.global.username = reply.for_user;
                                             emit services_.global.username_changed();
                                             emit close();
                                             break;
                                         case CredentialReply::NOT_FOUND:
                                             set_message(error_not_found_);
                                             break;
                                         case CredentialReply::WAIT:
                                             set_message(wait_text(reply.wait_seconds));
                                             break;
                                         case CredentialReply::FAILED:
                                             set_message(error_occurred_);
                                             break;
                                         }
                                     });
    // Sent after the assignment, so that listeners calling checking() see the new request.
    emit checking_changed();
}

QString LoginMessageBox::wait_text(int seconds) const
{
    // Adding 59 rounds up: 60 seconds give 119 / 60 = 1 minute, 61 give 120 / 60 = 2. A wait of 0
    // is raised to 1.
    const int minutes = std::max(1, (seconds + 59) / 60);
    const QString text = minutes == 1
                             ? error_wait_minute_
                             : QString(error_wait_minutes_).replace(QStringLiteral("%1"), QString::number(minutes));
    // A catalogue from before these texts: the general error rather than nothing.
    return text.trimmed().isEmpty() ? error_occurred_ : text;
}

void LoginMessageBox::register_clicked()
{
    // This flag is separate from checking(), so a registration check does not block OK; it only
    // keeps a second tap from starting another.
    if (register_check_pending_)
        return;
    register_check_pending_ = true;
    if (!services_.monitors) {
        on_register_check(false);
        return;
    }
    register_check_.check_url(services_.community_url, false);
}

void LoginMessageBox::on_register_check(bool reachable)
{
    if (!register_check_pending_)
        return;
    register_check_pending_ = false;
    if (!reachable) {
        set_message(error_no_connection_);
        return;
    }
    // Built here and captured by value, because the gate may answer after this method has
    // returned.
    const QUrl page = CredentialCheck::under(services_.community_url, REGISTER_PATH);
    ask_grown_up(services_.gate, this, [this, page] {
        if (!services_.browser || !services_.browser->open(page))
            trace(QStringLiteral("[LoginMessageBox] registration page not opened: ") + page.toDisplayString());
    });
}

void LoginMessageBox::cancel()
{
    // Hidden before the signal, so listeners to cancel_event() find the dialog closed and its
    // checks dropped.
    hide_message();
    emit cancel_event();
}

void LoginMessageBox::abandon_checks()
{
    // Read before the flags are cleared, as checking() depends on them; the signal is then sent
    // only if a sign-in check was really under way.
    const bool was = checking();
    ok_check_pending_ = false;
    register_check_pending_ = false;
    ok_check_.stop_checking();
    register_check_.stop_checking();
    request_.cancel();
    if (was)
        emit checking_changed();
}
