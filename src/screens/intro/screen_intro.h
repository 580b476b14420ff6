#pragma once

#include "controls/basic_button.h"
#include "controls/login/login_message_box.h"
#include "controls/simple_message_box.h"
#include "core/cookie_object.h"
#include "screens/intro/promo_mc.h"
#include "shell/screen.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <QUrl>
#include <memory>

class Browser;
class CameraInfo;
class Clock;
class GlobalObject;
class GrownUpsGate;
class SpokenNames;
class Http;
struct Files;

// The photo booth's section button: besides clicks it reports the pointer released over it.
class PhotoButton : public BasicButton {
    Q_OBJECT
public:
    using BasicButton::BasicButton;
    bool pointer_up() override
    {
        const bool travels_on = BasicButton::pointer_up();
        emit released();
        return travels_on;
    }

signals:
    void released();
};

// The welcome-back line: shown, and taking the pointer, only for a stored user id.
class WelcomeBackClip : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool visible READ visible NOTIFY changed)
    Q_PROPERTY(bool mouse_enabled READ mouse_enabled NOTIFY changed)
    Q_PROPERTY(QString btn_txt READ btn_txt NOTIFY changed)
    // The line in both languages: drawn at the one size at which both fit.
    Q_PROPERTY(QStringList size_texts READ size_texts NOTIFY changed)
public:
    using QObject::QObject;
    bool visible() const { return visible_; }
    bool mouse_enabled() const { return visible_; }
    const QString& btn_txt() const { return btn_txt_; }
    const QStringList& size_texts() const { return size_texts_; }
    void show(const QString& text, const QStringList& size_texts = {});
    void hide();

signals:
    void changed();

private:
    bool visible_ = false;
    QString btn_txt_;
    QStringList size_texts_;
};

// The home screen: four section buttons, the language toggle, the sign-in button, the
// welcome-back line and the promo carousel, whose screen changes it passes on. Signed out, the
// sign-in button opens the sign-in dialog and a correct check stores the user; signed in, it
// reads "sign out" and asks before signing out.
class ScreenIntro : public Screen {
    Q_OBJECT
    Q_PROPERTY(BasicButton* photo_btn READ photo_btn CONSTANT)
    Q_PROPERTY(BasicButton* video_btn READ video_btn CONSTANT)
    Q_PROPERTY(BasicButton* game_btn READ game_btn CONSTANT)
    Q_PROPERTY(BasicButton* story_btn READ story_btn CONSTANT)
    Q_PROPERTY(BasicButton* lang_btn READ lang_btn CONSTANT)
    Q_PROPERTY(BasicButton* signin_btn READ signin_btn CONSTANT)
    Q_PROPERTY(WelcomeBackClip* welcome_back_mc READ welcome_back_mc CONSTANT)
    Q_PROPERTY(PromoMC* promo_mc READ promo_mc CONSTANT)
    Q_PROPERTY(LoginMessageBox* login_box READ login_box CONSTANT)
    Q_PROPERTY(SimpleMessageBox* msg_box READ msg_box CONSTANT)
    Q_PROPERTY(qreal photo_opacity READ photo_opacity NOTIFY photo_opacity_changed)

public:
    static constexpr qreal NO_CAMERA_OPACITY = 0.5;

    struct Services {
        GlobalObject& global;
        const Files& files;
        Http& http;
        Clock& clock;
        const CameraInfo& camera;
        QUrl kelpo_link;
        // The sign-in dialog's: the registration page, its one-shot checks, the community site.
        Browser* browser = nullptr;
        UrlMonitorFactory monitors = {};
        QUrl community_url = {};
        // Asked before signing in or out and before the registration page (nullptr: shut).
        GrownUpsGate* gate = nullptr;
        // Says a section button's name at its first tap (nullptr: one tap opens).
        SpokenNames* names = nullptr;
    };
    explicit ScreenIntro(Services services, QObject* parent = nullptr);
    ~ScreenIntro() override;

    void setup_text(const QDomDocument& texts, const QString& language) override;
    void init() override;
    void clean_up() override;
    QUrl view() const override;

    BasicButton* photo_btn() { return &photo_btn_; }
    BasicButton* video_btn() { return &video_btn_; }
    BasicButton* game_btn() { return &game_btn_; }
    BasicButton* story_btn() { return &story_btn_; }
    BasicButton* lang_btn() { return &lang_btn_; }
    BasicButton* signin_btn() { return &signin_btn_; }
    WelcomeBackClip* welcome_back_mc() { return &welcome_back_mc_; }
    PromoMC* promo_mc() { return &promo_mc_; }
    LoginMessageBox* login_box() { return &login_box_; }
    SimpleMessageBox* msg_box() { return &msg_box_; }
    qreal photo_opacity() const { return photo_opacity_; }

    const QString& welcome_back_text() const { return welcome_back_text_; }
    const QString& signin_txt() const { return signin_txt_; }
    const QString& signout_txt() const { return signout_txt_; }

    // Screenshot tour poses: the sign-in dialog empty, then with a sample name sent, then the
    // screen as a signed-in user sees it (shown only: the user store stays as it is).
    Q_INVOKABLE void tour_signin();
    Q_INVOKABLE void tour_signin_error();
    Q_INVOKABLE void tour_signedin();

signals:
    void photo_opacity_changed();

private:
    void refresh_welcome_back();
    void show_user(const QString& id);
    void signin_clicked();
    // Behind the gate: the sign-in dialog, or signed in, the question before signing out.
    void signin_or_out();
    void signed_in();
    void sign_out();
    void show_camera();
    // A section button's tap: its name first, then (the second tap) its screen.
    void go(BasicButton& button, const QString& screen);

    Services services_;
    PromoMC promo_mc_;
    PhotoButton photo_btn_;
    BasicButton video_btn_;
    BasicButton game_btn_;
    BasicButton story_btn_;
    BasicButton lang_btn_;
    BasicButton signin_btn_;
    WelcomeBackClip welcome_back_mc_;
    LoginMessageBox login_box_;
    SimpleMessageBox msg_box_;
    std::unique_ptr<CookieObject> cookie_control_;
    QString welcome_back_text_;
    QString signin_txt_;
    QString signout_txt_;
    QString cancel_txt_;
    QString ok_txt_;
    // The section buttons' names in the current language, by button.
    QHash<const BasicButton*, QString> section_names_;
    qreal photo_opacity_ = 1.0;
    QList<QMetaObject::Connection> actions_;
};
