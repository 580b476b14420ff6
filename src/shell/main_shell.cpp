/*
 * Routes what happens around the current screen: requests for another one, language changes, keys,
 * view counts and the exit. init wires the lifecycle, then hands over to the start-up sequence.
 * change_screen takes the old screen down before it builds the next, whose signals lead back into
 * change_screen and change_lang. Once clean_up has begun, cleaned_up_ refuses further screens.
 */
#include "shell/main_shell.h"

#include "controls/gate/grown_ups_gate.h"
#include "controls/modal_box.h"
#include "core/catalogue/catalogue.h"
#include "core/diagnostics.h"
#include "core/screen_constants.h"
#include "platform/analytics.h"
#include "platform/lifecycle.h"

namespace {
constexpr quint32 NATIVE_BACK_KEY = 94;
}

Main::Main(Services services, QObject* parent) : QObject(parent), services_(std::move(services)) {}

Main::~Main()
{
    for (const auto& c : lifecycle_connections_)
        disconnect(c);
}

void Main::init(Startup startup)
{
    GlobalObject& global = services_.global;
    // Comes first, as the platform test below and the start-up sequence use the global state.
    global.init(services_.global_setup);

    AppLifecycle& lifecycle = services_.lifecycle;
    lifecycle.set_key_handler([this](int key, quint32 native, const QString& text, bool in_text) {
        return on_key_down(key, native, text, in_text);
    });
    // On android being deactivated ends the app as exiting does. Both signals may arrive; clean_up
    // acts on the first.
    if (global.platform() == GlobalObject::ANDROID)
        lifecycle_connections_ << connect(&lifecycle, &AppLifecycle::deactivated, this, &Main::clean_up);
    lifecycle_connections_ << connect(&lifecycle, &AppLifecycle::exiting, this, &Main::clean_up);

    // Settled before the first send_view, which relies on it instead of testing the pointer.
    analytics_on_ = services_.analytics && services_.analytics->supported();
    trace(QStringLiteral("analytics supported: %1").arg(analytics_on_ ? "true" : "false"));
    send_view(QStringLiteral("pib_app_started"));

    if (startup)
        startup(*this);
}

void Main::send_view(const QString& view, const QString& language)
{
    if (analytics_on_)
        services_.analytics->send_view(services_.tracking_id, view, language);
}

void Main::send_item_view(const QString& kind, const QString& name)
{
    // Whitespace is collapsed before the cut, so it does not use up the limit: a name of 130
    // characters then keeps its first 100. A blank name sends nothing.
    const QString shown = name.simplified().left(ITEM_NAME_CHARS);
    if (!shown.isEmpty())
        send_view(kind + u':' + shown, services_.global.language());
}

QObject* Main::gate_object() const
{
    return services_.gate;
}

void Main::detach_current()
{
    // A question asked for the screen that goes is not the next one's.
    if (services_.gate)
        services_.gate->close();
    if (!current_screen_)
        return;
    // Cut off before clean_up, so nothing the old screen emits while closing can start another
    // switch.
    disconnect(current_screen_.get(), nullptr, this, nullptr);
    current_screen_->clean_up();
    // The screen may be inside its own signal emission (it asked for the switch): delete later.
    current_screen_.release()->deleteLater();
}

void Main::change_screen(const QString& name)
{
    if (cleaned_up_)
        return;
    current_slug_ = name;
    send_view(name);
    trace(QStringLiteral("current_screen: ") + name);

    // The old screen goes before the new one is built: ScreenVideo's clean_up resets the stage's
    // colour and orientation, which would otherwise undo what the new screen sets in init.
    detach_current();

    background_visible_ = true;
    std::unique_ptr<Screen> screen = services_.screens ? services_.screens(name) : nullptr;
    if (!screen) {
        trace(QStringLiteral("change_screen: unknown screen ") + name);
        emit screen_changed();
        // An unknown name falls back to the intro. The test ends the recursion when the factory
        // cannot build that either, leaving no current screen.
        if (name != ScreenConstants::SCREEN_INTRO)
            change_screen(ScreenConstants::SCREEN_INTRO);
        return;
    }
    // Decided before screen_changed, which also announces background_visible.
    if (name == ScreenConstants::SCREEN_VIDEO || name == ScreenConstants::SCREEN_GAME)
        background_visible_ = false;

    // A screen built before the catalogues arrive goes without texts until update_lang supplies
    // them.
    if (texts_loaded_) {
        screen->set_words(words_);
        screen->setup_text(current_xml_, services_.global.language());
    }

    current_screen_ = std::move(screen);
    Screen* s = current_screen_.get();
    connect(s, &Screen::new_screen_event, this, &Main::change_screen);
    connect(s, &Screen::change_lang, this, &Main::change_lang);
    connect(s, &Screen::item_viewed, this, &Main::send_item_view);
    emit screen_changed();

    // Last, because a screen may ask for another from within init and so re-enter change_screen;
    // nothing after this line relies on s.
    s->init();
}

void Main::change_lang()
{
    const QString next = services_.global.language() == GlobalObject::LANG_EN ? GlobalObject::LANG_CY
                                                                               : GlobalObject::LANG_EN;
    // Saved before update_lang, which reads the language back to choose the catalogue.
    services_.global.save_language(next);
    send_view(QStringLiteral("lang_") + next);
    update_lang();
}

void Main::set_language_texts(QDomDocument en, QDomDocument cy)
{
    language_xml_en_ = std::move(en);
    language_xml_cy_ = std::move(cy);
    services_.global.set_language_texts(language_xml_en_, language_xml_cy_);
    // The catalogues are only stored here. update_lang must follow to make one of them
    // current_xml_, which is what screens are given.
    texts_loaded_ = true;
}

void Main::update_lang()
{
    const QString language = services_.global.language();
    current_xml_ = language == GlobalObject::LANG_EN ? language_xml_en_ : language_xml_cy_;
    words_ = Catalogue::texts(current_xml_);
    if (services_.gate)
        services_.gate->setup_text(current_xml_);
    if (current_screen_) {
        current_screen_->set_words(words_);
        current_screen_->setup_text(current_xml_, language);
    }
    // A missing season element or an empty document reads as frame 0.
    const int frame = current_xml_.documentElement().firstChildElement(QStringLiteral("season")).text().toInt();
    if (frame != background_frame_) {
        background_frame_ = frame;
        emit background_frame_changed();
    }
}

bool Main::is_back_key(int key, quint32 native_code, const QString& text)
{
    // Native codes differ between platforms, so a typed character could carry NATIVE_BACK_KEY; its
    // printable text rules it out first. Escape's text is a control character and passes.
    if (!text.isEmpty() && text.at(0).isPrint())
        return false;
    return key == Qt::Key_Back || key == Qt::Key_Escape || native_code == NATIVE_BACK_KEY;
}

bool Main::on_key_down(int key, quint32 native_code, const QString& text, bool in_text)
{
    // What is typed into a field is never traced (it may be a password).
    if (!in_text)
        trace(QStringLiteral("ev.keyCode: %1").arg(key));
    const bool android = services_.global.platform() == GlobalObject::ANDROID;
    // Without a back key of the device's own, Escape is the back key.
    if (!is_back_key(key, native_code, text) || (!android && key != Qt::Key_Escape))
        return false;
    ModalBox* box = ModalBox::topmost();
    // A focused field keeps Escape unless a box is shown (the field is in it).
    if (in_text && key != Qt::Key_Back && !box)
        return false;
    // A box over the screen closes first, as its own cancel would; the screen stays.
    if (box) {
        box->back_key();
        return true;
    }
    // current_slug_ outlives its screen, so it counts only while one exists; with none the key is
    // consumed without effect.
    const QString slug = current_screen_ ? current_slug_ : QString();
    if (slug.isEmpty())
        return true;
    if (slug == ScreenConstants::SCREEN_INTRO) {
        // Only on android does the app close itself; elsewhere the platform ends it.
        if (android)
            clean_up();
    } else if (slug == ScreenConstants::SCREEN_VIDEO || slug == ScreenConstants::SCREEN_GAME) {
        // These screens handle their own way out: ScreenVideo releases the player and turns to
        // portrait before it asks for the next screen.
        current_screen_->back_clicked();
    } else {
        change_screen(ScreenConstants::SCREEN_INTRO);
    }
    return true;
}

void Main::clean_up()
{
    if (cleaned_up_)
        return;
    // Set before the teardown, so a screen asked for or a second clean_up during it is refused.
    cleaned_up_ = true;
    trace(QStringLiteral("[Main clean_up]"));
    if (current_screen_) {
        detach_current();
        emit screen_changed();
    }
    if (startup_teardown_) {
        // Moved to a local, so the callable stays alive while it runs even if it replaces the
        // member.
        auto teardown = std::move(startup_teardown_);
        teardown();
    }
    for (const auto& c : lifecycle_connections_)
        disconnect(c);
    lifecycle_connections_.clear();
    // The handler captures this, so it is removed before the exit.
    services_.lifecycle.set_key_handler({});
    services_.lifecycle.exit();
}

void Main::set_lang_msg(QObject* box)
{
    // lang_msg_ is a QPointer: a box deleted elsewhere already reads as null, and passing nullptr
    // then sends no signal.
    if (lang_msg_ == box)
        return;
    lang_msg_ = box;
    emit boxes_changed();
}

void Main::set_update_msg(QObject* box)
{
    if (update_msg_ == box)
        return;
    update_msg_ = box;
    emit boxes_changed();
}
