/*
 * Drives the home screen: setup_text fills in the labels of the current language, init connects
 * the buttons and dialogs, and clean_up undoes those connections. A section tap goes through go,
 * which may speak the name before it opens the screen. Signing in or out passes the grown-ups
 * gate, then a dialog, and ends in signed_in or sign_out. The id kept by cookie_control_ decides
 * what is shown: both write it first and then call refresh_welcome_back, which reads it back.
 */
#include "screens/intro/screen_intro.h"

#include "controls/gate/grown_ups_gate.h"
#include "core/catalogue/catalogue.h"
#include "core/global_object.h"
#include "core/names/spoken_names.h"
#include "core/screen_constants.h"
#include "core/sound/sound_control.h"
#include "platform/camera_info.h"

using namespace ScreenConstants;

void WelcomeBackClip::show(const QString& text, const QStringList& size_texts)
{
    // Repeated calls with the same content stay silent. After hide the same text does signal
    // again, since visible_ is tested too.
    if (visible_ && text == btn_txt_ && size_texts == size_texts_)
        return;
    visible_ = true;
    btn_txt_ = text;
    size_texts_ = size_texts;
    emit changed();
}

void WelcomeBackClip::hide()
{
    if (!visible_)
        return;
    visible_ = false;
    emit changed();
}

ScreenIntro::ScreenIntro(Services services, QObject* parent)
    : Screen(SCREEN_INTRO, parent),
      services_(std::move(services)),
      promo_mc_(PromoMC::Services{services_.global, services_.files, services_.http, services_.clock,
                                  services_.kelpo_link}),
      login_box_(LoginMessageBox::Services{services_.global, services_.http, services_.browser, services_.monitors,
                                           services_.community_url, services_.gate}),
      cookie_control_(std::make_unique<CookieObject>(services_.global, services_.global.storage_dir()))
{
    welcome_back_mc_.hide();
    connect(&promo_mc_, &PromoMC::new_screen_event, this, &Screen::new_screen_event);
    connect(&promo_mc_, &PromoMC::item_viewed, this, &Screen::item_viewed);
}

ScreenIntro::~ScreenIntro() = default;

QUrl ScreenIntro::view() const
{
    return QUrl(QStringLiteral("qrc:/pib/screens/intro/IntroView.qml"));
}

void ScreenIntro::setup_text(const QDomDocument& texts, const QString& language)
{
    promo_mc_.setup_text(texts, language);
    lang_btn_.set_btn_txt(Catalogue::text(texts, QStringLiteral("lang_txt")));
    lang_btn_.set_size_texts(services_.global.every_language({QStringLiteral("lang_txt")}));
    signin_btn_.set_size_texts(
        services_.global.every_language({QStringLiteral("signin_btn"), QStringLiteral("signout_btn")}));
    signin_txt_ = Catalogue::text(texts, QStringLiteral("signin_btn"));
    signout_txt_ = Catalogue::text(texts, QStringLiteral("signout_btn"));
    // One space before the name, whatever spaces a catalogue leaves at the end of the greeting.
    welcome_back_text_ = Catalogue::text(texts, QStringLiteral("welcome_txt")).trimmed();
    cancel_txt_ = Catalogue::text(texts, QStringLiteral("cancel_txt"));
    ok_txt_ = Catalogue::text(texts, QStringLiteral("ok_txt"));
    // Paired by position with SpokenNames::section_keys(), so the two orders must agree: photo,
    // video, game, story.
    const QList<const BasicButton*> sections{&photo_btn_, &video_btn_, &game_btn_, &story_btn_};
    for (int i = 0; i < sections.size(); ++i)
        section_names_[sections[i]] = Catalogue::text(texts, SpokenNames::section_keys().at(i));
    login_box_.setup_text(texts, language);
    // Last, because it uses the greeting and the two sign-in labels read above.
    refresh_welcome_back();
}

void ScreenIntro::refresh_welcome_back()
{
    show_user(cookie_control_->userid());
}

// The welcome-back line and the sign-in button's label for a user id ("" signed out).
void ScreenIntro::show_user(const QString& id)
{
    // A greeting of "Hello  " and the id Pib give "Hello Pib". The trim matters for the
    // every_language texts, as welcome_back_text_ is trimmed already.
    const auto greeting = [&id](const QString& welcome) { return welcome.trimmed() + QLatin1Char(' ') + id; };
    if (id.isEmpty()) {
        welcome_back_mc_.hide();
    } else {
        QStringList both;
        for (const QString& welcome : services_.global.every_language({QStringLiteral("welcome_txt")}))
            both << greeting(welcome);
        welcome_back_mc_.show(greeting(welcome_back_text_), both);
    }
    signin_btn_.set_btn_txt(id.isEmpty() ? signin_txt_ : signout_txt_);
}

void ScreenIntro::signin_clicked()
{
    SoundControl::random_noise();
    ask_grown_up(services_.gate, this, [this] { signin_or_out(); });
}

// The stored id is read here, after the gate, so the choice rests on the state at that moment. The
// question's ok_event leads to sign_out through the connection made in init.
void ScreenIntro::signin_or_out()
{
    const QString id = cookie_control_->userid();
    if (id.isEmpty()) {
        login_box_.show_message();
        return;
    }
    msg_box_.show_message(signout_txt_ + u'?', id, cancel_txt_, ok_txt_);
}

// Runs on login_box_'s close signal and stores whatever global.username holds, so the name must be
// set before that signal.
void ScreenIntro::signed_in()
{
    cookie_control_->save_userid(services_.global.username);
    login_box_.hide_message();
    refresh_welcome_back();
}

// An empty id is what counts as signed out. username is a plain field, so its change signal has to
// be emitted by hand, after the clearing.
void ScreenIntro::sign_out()
{
    cookie_control_->save_userid(QString());
    services_.global.username.clear();
    emit services_.global.username_changed();
    refresh_welcome_back();
}

void ScreenIntro::tour_signin()
{
    msg_box_.hide_message();
    login_box_.show_message();
}

void ScreenIntro::tour_signin_error()
{
    for (auto [field, text] : {std::pair{login_box_.username_field(), QStringLiteral("Pib")},
                               std::pair{login_box_.password_field(), QStringLiteral("tour")}}) {
        if (!field)
            continue;
        field->set_color(LoginMessageBox::TEXT_DARK);
        field->set_text(text);
    }
    login_box_.ok();
}

// Goes past the store to show_user, so the next refresh_welcome_back brings the real state back.
void ScreenIntro::tour_signedin()
{
    login_box_.hide_message();
    show_user(QStringLiteral("Pib"));
}

// Each connection goes into actions_ for clean_up to drop; calling init again without it would
// connect the handlers twice and run them twice for one tap.
void ScreenIntro::init()
{
    promo_mc_.init();
    login_box_.init();
    actions_ << connect(&signin_btn_, &BasicButton::clicked, this, &ScreenIntro::signin_clicked);
    actions_ << connect(&login_box_, &LoginMessageBox::close, this, &ScreenIntro::signed_in);
    actions_ << connect(&msg_box_, &SimpleMessageBox::ok_event, this, &ScreenIntro::sign_out);
    // PhotoButton emits released whatever state the button is in, so the camera is checked again
    // here.
    actions_ << connect(&photo_btn_, &PhotoButton::released, this, [this] {
        if (services_.camera.has_camera())
            go(photo_btn_, SCREEN_PHOTO);
    });
    show_camera();
    actions_ << connect(&services_.camera, &CameraInfo::changed, this, &ScreenIntro::show_camera);
    actions_ << connect(&video_btn_, &BasicButton::clicked, this, [this] { go(video_btn_, SCREEN_SELECTION_VIDEO); });
    actions_ << connect(&game_btn_, &BasicButton::clicked, this, [this] { go(game_btn_, SCREEN_SELECTION_GAME); });
    actions_ << connect(&story_btn_, &BasicButton::clicked, this, [this] { go(story_btn_, SCREEN_SELECTION_STORY); });
    actions_ << connect(&lang_btn_, &BasicButton::clicked, this, [this] {
        SoundControl::random_noise();
        request_language_toggle();
    });
}

// When say_first returns true the tap has been used for the name and nothing opens. Without names
// the first tap goes straight to the screen.
void ScreenIntro::go(BasicButton& button, const QString& screen)
{
    if (services_.names && services_.names->say_first(&button, services_.global.language(), section_names_.value(&button)))
        return;
    SoundControl::random_noise();
    request_screen(screen);
}

// The photo button works only where there is a camera; the answer may come after init.
void ScreenIntro::show_camera()
{
    const bool has = services_.camera.has_camera();
    if (has)
        photo_btn_.enable();
    else
        photo_btn_.disable();
    const qreal opacity = has ? 1.0 : NO_CAMERA_OPACITY;
    if (opacity != photo_opacity_) {
        photo_opacity_ = opacity;
        emit photo_opacity_changed();
    }
}

void ScreenIntro::clean_up()
{
    promo_mc_.clean_up();
    login_box_.clean_up();
    msg_box_.cleanup();
    // The cast gives the list a single element type; PhotoButton* next to BasicButton* would not
    // compile.
    for (BasicButton* button : {static_cast<BasicButton*>(&photo_btn_), &video_btn_, &game_btn_, &story_btn_, &lang_btn_,
                                &signin_btn_})
        button->disable();
    // This drops the camera's changed signal too, which could otherwise enable the photo button
    // again through show_camera.
    for (const QMetaObject::Connection& c : std::as_const(actions_))
        disconnect(c);
    actions_.clear();
}
