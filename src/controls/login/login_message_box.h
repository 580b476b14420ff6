#pragma once

#include "controls/basic_button.h"
#include "controls/modal_box.h"
#include "controls/text/native_text.h"
#include "core/check_connection.h"
#include "platform/handle.h"

#include <QColor>
#include <QDomDocument>
#include <QString>
#include <QUrl>
#include <memory>

class Browser;
class GlobalObject;
class GrownUpsGate;
class Http;

// The sign-in dialog: a user name and a password of the community site, checked there, or the
// site's registration page. A correct check sets the app state's username and reports close();
// the owner hides the dialog then. Cancel hides it and reports cancel_event().
//
// A field's colour tells whether it still shows its placeholder (grey) or was touched (dark);
// OK sends only what was typed: with a field untouched or empty it focuses that field instead.
// While a check is under way OK does nothing more, so one tap sends one request; hiding the
// dialog abandons the check. A site that holds the name back after too many tries is answered
// with how long to wait. The password is sent only to an https site (or one on this machine),
// and nothing of it, not even its keys, is written to a trace line.
class LoginMessageBox : public ModalBox {
    Q_OBJECT
    Q_PROPERTY(QString msg_title READ msg_title NOTIFY texts_changed)
    Q_PROPERTY(QString username_lbl READ username_lbl NOTIFY texts_changed)
    Q_PROPERTY(QString password_lbl READ password_lbl NOTIFY texts_changed)
    Q_PROPERTY(QString message_txt READ message_txt NOTIFY message_txt_changed)
    Q_PROPERTY(BasicButton* ok_btn READ ok_btn CONSTANT)
    Q_PROPERTY(BasicButton* cancel_btn READ cancel_btn CONSTANT)
    Q_PROPERTY(BasicButton* register_btn READ register_btn CONSTANT)
    Q_PROPERTY(bool error_box_username READ error_box_username CONSTANT)
    Q_PROPERTY(bool error_box_password READ error_box_password CONSTANT)
    Q_PROPERTY(NativeText* username_field READ username_field NOTIFY fields_changed)
    Q_PROPERTY(NativeText* password_field READ password_field NOTIFY fields_changed)
    Q_PROPERTY(bool checking READ checking NOTIFY checking_changed)

public:
    static inline const QString CANCEL_EVENT = QStringLiteral("cancel_event");
    static inline const QColor PLACEHOLDER_GREY = QColor(0xCC, 0xCC, 0xCC);
    static inline const QColor TEXT_DARK = QColor(0x33, 0x33, 0x33);
    static inline const QString REGISTER_PATH = QStringLiteral("en/cyfrif/logio-mewn");
    static inline const QString BRAND_FONT = QStringLiteral("Andika");
    static constexpr int FIELD_WIDTH = 378;
    static constexpr int FIELD_FONT_SIZE = 25;

    struct Services {
        GlobalObject& global;
        Http& http;
        Browser* browser = nullptr;
        UrlMonitorFactory monitors;
        QUrl community_url;
        // Asked before the registration page opens (nullptr: it never does).
        GrownUpsGate* gate = nullptr;
    };
    explicit LoginMessageBox(Services services, QObject* parent = nullptr);
    ~LoginMessageBox() override;

    // Makes the two fields (hidden, holding their placeholders).
    Q_INVOKABLE void init();
    void setup_text(const QDomDocument& texts, const QString& language);
    Q_INVOKABLE void show_message();
    Q_INVOKABLE void hide_message();
    // Hides the dialog, drops both fields and stops the checks.
    Q_INVOKABLE void clean_up();

    // The three answers, as the buttons and the return key give them.
    Q_INVOKABLE void ok();
    Q_INVOKABLE void register_clicked();
    Q_INVOKABLE void cancel();

    const QString& msg_title() const { return msg_title_; }
    const QString& username_lbl() const { return username_lbl_; }
    const QString& password_lbl() const { return password_lbl_; }
    const QString& message_txt() const { return message_txt_; }
    BasicButton* ok_btn() { return &ok_btn_; }
    BasicButton* cancel_btn() { return &cancel_btn_; }
    BasicButton* register_btn() { return &register_btn_; }
    bool error_box_username() const { return false; }
    bool error_box_password() const { return false; }
    NativeText* username_field() const { return username_.get(); }
    NativeText* password_field() const { return password_.get(); }
    bool checking() const { return ok_check_pending_ || request_.pending(); }

signals:
    void close();
    void cancel_event();
    void texts_changed();
    void message_txt_changed();
    void fields_changed();
    void checking_changed();

protected:
    BasicButton* back_button() override { return &cancel_btn_; }

private:
    void restore();
    void drop_fields();
    void set_message(const QString& text);
    void on_focus_in(NativeText* field);
    void on_key_up(NativeText* field, int key_code);
    void on_ok_check(bool reachable);
    void on_register_check(bool reachable);
    void abandon_checks();
    static bool is_placeholder(const NativeText* field);
    // The held-back line: how long to wait, in whole minutes rounded up.
    QString wait_text(int seconds) const;

    Services services_;
    BasicButton ok_btn_;
    BasicButton cancel_btn_;
    BasicButton register_btn_;
    std::unique_ptr<NativeText> username_;
    std::unique_ptr<NativeText> password_;
    QList<QMetaObject::Connection> field_listeners_;

    QString msg_title_;
    QString username_lbl_;
    QString password_lbl_;
    QString message_txt_;
    QString username_default_;
    QString password_default_;
    QString error_no_connection_;
    QString error_not_found_;
    QString error_occurred_;
    QString error_wait_minute_;
    QString error_wait_minutes_;

    CheckConnection ok_check_;
    CheckConnection register_check_;
    bool ok_check_pending_ = false;
    bool register_check_pending_ = false;
    Handle request_;
};
