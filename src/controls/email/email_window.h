#pragma once

#include "controls/basic_button.h"
#include "controls/modal_box.h"
#include "controls/text/native_text.h"
#include "platform/file_area.h"
#include "platform/handle.h"

#include <QColor>
#include <QDomDocument>
#include <QString>
#include <memory>

class Clock;
class GlobalObject;
class Http;

// The form that e-mails the photo to a friend: the sender's and the friend's addresses, the
// subject, a message, and the option to send the photo to the studio as well. It checks both
// addresses, shows progress and outcome in its status line, hands the sending to an
// EmailAttachment and deletes the photo file once a send has finished, whether it worked or not.
//
// A field still showing its default text is light grey and counts as untouched: an untouched
// address fails the check whatever it says. The sender of the last good send is remembered in
// the app state for this run only and fills the sender field, dark, at every restore.
//
// Events: close() when the user cancels (the file stays), email_success() when the e-mail was
// sent. A failure shows in the status line only; the send button then stays off until the form
// is shown again.
class EmailWindow : public ModalBox {
    Q_OBJECT
    Q_PROPERTY(QString email_title READ email_title NOTIFY texts_changed)
    Q_PROPERTY(QString from_lbl READ from_lbl NOTIFY texts_changed)
    Q_PROPERTY(QString to_lbl READ to_lbl NOTIFY texts_changed)
    Q_PROPERTY(QString sub_lbl READ sub_lbl NOTIFY texts_changed)
    Q_PROPERTY(QString msg_lbl READ msg_lbl NOTIFY texts_changed)
    Q_PROPERTY(QString kelpo_txt READ kelpo_txt NOTIFY texts_changed)
    Q_PROPERTY(QString sub_txt READ sub_txt NOTIFY state_changed)
    Q_PROPERTY(QString message_txt READ message_txt NOTIFY state_changed)
    Q_PROPERTY(bool error_box_from READ error_box_from NOTIFY state_changed)
    Q_PROPERTY(bool error_box_to READ error_box_to NOTIFY state_changed)
    Q_PROPERTY(int kelpo_submit READ kelpo_submit NOTIFY state_changed)
    Q_PROPERTY(bool kelpo_active READ kelpo_active NOTIFY state_changed)
    Q_PROPERTY(qreal send_opacity READ send_opacity NOTIFY state_changed)
    Q_PROPERTY(bool sending READ sending NOTIFY state_changed)
    Q_PROPERTY(BasicButton* ok_btn READ ok_btn CONSTANT)
    Q_PROPERTY(BasicButton* cancel_btn READ cancel_btn CONSTANT)
    Q_PROPERTY(NativeText* from_email_txt READ from_email_txt CONSTANT)
    Q_PROPERTY(NativeText* to_email_txt READ to_email_txt CONSTANT)
    Q_PROPERTY(NativeText* msg_txt READ msg_txt CONSTANT)

public:
    static inline const QString EMAIL_SUCCESS = QStringLiteral("email_success");
    static inline const QColor DEFAULT_GREY = QColor(0xCC, 0xCC, 0xCC);
    static inline const QColor TEXT_DARK = QColor(0x33, 0x33, 0x33);
    static constexpr int RETEST_MS = 500;
    static constexpr qreal DIMMED = 0.5;
    static constexpr int STUDIO_OFF = 1;
    static constexpr int STUDIO_ON = 2;
    static constexpr int FIELD_WIDTH = 304;
    static constexpr int FIELD_FONT_SIZE = 26;
    static constexpr int MESSAGE_LINES = 2;

    struct Services {
        GlobalObject& global;
        Http& http;
        Clock& clock;
        FileArea storage;
        FileArea bundle;
    };
    explicit EmailWindow(Services services, QObject* parent = nullptr);
    ~EmailWindow() override;

    void setup_text(const QDomDocument& texts, const QString& language);
    // Opens the form for the photo file at img_path (relative to the storage directory). The
    // caller sets ready once the file is complete.
    Q_INVOKABLE void show_email(const QString& img_path);
    Q_INVOKABLE void hide_email();
    Q_INVOKABLE void restore_email();
    Q_INVOKABLE void clean_up();

    // The form's address rule, the uploader's own (EmailAttachment::is_valid_address): any
    // top-level domain of letters (.cymru, .wales) and a "+" in the name pass.
    static bool is_valid_address(const QString& address);

    bool ready() const { return ready_; }
    void set_ready(bool ready) { ready_ = ready; }
    const QString& img_path() const { return img_path_; }

    // Taps from the view (the buttons arrive through their clicked()).
    Q_INVOKABLE void kelpo_clicked();

    const QString& email_title() const { return email_title_; }
    const QString& from_lbl() const { return from_lbl_; }
    const QString& to_lbl() const { return to_lbl_; }
    const QString& sub_lbl() const { return sub_lbl_; }
    const QString& msg_lbl() const { return msg_lbl_; }
    const QString& kelpo_txt() const { return kelpo_txt_; }
    const QString& sub_txt() const { return sub_txt_; }
    const QString& message_txt() const { return message_txt_; }
    bool error_box_from() const { return error_box_from_; }
    bool error_box_to() const { return error_box_to_; }
    int kelpo_submit() const { return kelpo_submit_; }
    bool kelpo_active() const { return kelpo_active_; }
    qreal send_opacity() const { return send_opacity_; }
    bool sending() const { return uploading_ || retest_.pending(); }
    BasicButton* ok_btn() { return &ok_btn_; }
    BasicButton* cancel_btn() { return &cancel_btn_; }
    NativeText* from_email_txt() { return &from_email_txt_; }
    NativeText* to_email_txt() { return &to_email_txt_; }
    NativeText* msg_txt() { return &msg_txt_; }

signals:
    void close();
    void email_success();
    void texts_changed();
    void state_changed();

protected:
    BasicButton* back_button() override { return &cancel_btn_; }

private:
    void send_clicked();
    void cancel_clicked();
    void on_focus(NativeText* field, const QString& default_text);
    void wait_for_file();
    void send_now();
    void on_sent(bool success);
    void detach_uploader();
    void attach_send();
    void set_message(const QString& text);
    void changed() { emit state_changed(); }
    bool untouched(const NativeText& field) const { return field.color() == DEFAULT_GREY; }
    // The photo file: under the storage directory, else among the installed files.
    QString photo_path() const;

    Services services_;
    BasicButton ok_btn_;
    BasicButton cancel_btn_;
    NativeText from_email_txt_{1};
    NativeText to_email_txt_{1};
    NativeText msg_txt_{MESSAGE_LINES};

    QString email_title_, from_lbl_, to_lbl_, sub_lbl_, msg_lbl_, kelpo_txt_;
    QString from_default_, to_default_, sub_default_, msg_default_;
    QString invalid_txt_, uploading_txt_, failed_txt_;

    QString sub_txt_;
    QString message_txt_;
    bool error_box_from_ = false;
    bool error_box_to_ = false;
    int kelpo_submit_ = STUDIO_ON;
    bool kelpo_active_ = false;
    qreal send_opacity_ = 1;

    QString img_path_;
    bool ready_ = false;
    Handle retest_;
    // The send under way; it lives on by itself until it ends, even past this form.
    bool uploading_ = false;
    QList<QMetaObject::Connection> uploader_hooks_;
    QMetaObject::Connection send_hook_;
    QList<QMetaObject::Connection> hooks_; // cancel, the fields' focus
};
