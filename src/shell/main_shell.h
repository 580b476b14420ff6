#pragma once

#include "core/global_object.h"
#include "shell/screen.h"

#include <QDomDocument>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>

class Analytics;
class AppLifecycle;
class GrownUpsGate;

// Builds the screen a name selects; nullptr for a name it does not know.
using ScreenFactory = std::function<std::unique_ptr<Screen>(const QString& name)>;

// The application shell: owns exactly one screen at a time, hands it the current texts,
// switches screens on request, toggles the language, maps the back key and tears down on exit.
// Key-down events are traced by their code, but never those typed into a text field. On android
// the device's back key (and Escape) is back; elsewhere Escape is, and on the home screen it does
// nothing (only on android does the app close itself). A focused text field keeps Escape unless
// a box is shown, which then closes.
class Main : public QObject {
    Q_OBJECT
    Q_PROPERTY(QObject* current_screen READ current_screen_object NOTIFY screen_changed)
    Q_PROPERTY(QUrl current_view READ current_view NOTIFY screen_changed)
    Q_PROPERTY(QString current_slug READ current_slug NOTIFY screen_changed)
    Q_PROPERTY(bool background_visible READ background_visible NOTIFY screen_changed)
    Q_PROPERTY(int background_frame READ background_frame NOTIFY background_frame_changed)
    // The start-up's boxes while they are attached above the background.
    Q_PROPERTY(QObject* lang_msg READ lang_msg NOTIFY boxes_changed)
    Q_PROPERTY(QObject* update_msg READ update_msg NOTIFY boxes_changed)
    // The grown-ups' gate, drawn over every screen while it asks (nullptr: none).
    Q_PROPERTY(QObject* gate READ gate_object CONSTANT)
public:
    // An opened item's name is sent cut to this many characters.
    static constexpr int ITEM_NAME_CHARS = 100;

    struct Services {
        GlobalObject& global;
        AppLifecycle& lifecycle;
        Analytics* analytics = nullptr; // nullptr or unsupported: no views are sent
        QString tracking_id;
        ScreenFactory screens;
        GlobalObject::Setup global_setup;
        // The gate the screens ask: the shell gives it the current texts and closes it when
        // the screen it stands over goes.
        GrownUpsGate* gate = nullptr;
    };
    // The start-up sequence: runs after the entry and ends with change_screen("screen_intro").
    using Startup = std::function<void(Main&)>;

    explicit Main(Services services, QObject* parent = nullptr);
    ~Main() override;

    // The entry: global state, lifecycle listeners, analytics, then the start-up sequence.
    void init(Startup startup);

    void change_screen(const QString& name);
    void change_lang();
    void update_lang();
    // Exit teardown; runs once and ends with the application's exit.
    void clean_up();

    // Hands over the parsed language catalogues (the start-up sequence reads them once).
    void set_language_texts(QDomDocument en, QDomDocument cy);
    bool texts_loaded() const { return texts_loaded_; }
    const QDomDocument& current_xml() const { return current_xml_; }

    // Listeners of the start-up sequence and its timers, released by the exit teardown.
    void set_startup_teardown(std::function<void()> teardown) { startup_teardown_ = std::move(teardown); }

    // The key listener; returns true when the key was consumed. The back key goes to the topmost
    // box while one is shown, else to the screen. in_text: a text field has the focus.
    bool on_key_down(int key, quint32 native_code, const QString& text = QString(), bool in_text = false);

    // The device's back key (or Escape, its desktop stand-in); a key that types a character never is.
    static bool is_back_key(int key, quint32 native_code, const QString& text = QString());

    Screen* current_screen() const { return current_screen_.get(); }
    QObject* current_screen_object() const { return current_screen_.get(); }
    QUrl current_view() const { return current_screen_ ? current_screen_->view() : QUrl(); }
    QString current_slug() const { return current_slug_; }
    bool background_visible() const { return background_visible_; }
    int background_frame() const { return background_frame_; }
    bool cleaned_up() const { return cleaned_up_; }

    QObject* gate_object() const;
    QObject* lang_msg() const { return lang_msg_; }
    QObject* update_msg() const { return update_msg_; }
    void set_lang_msg(QObject* box);
    void set_update_msg(QObject* box);

signals:
    void screen_changed();
    void background_frame_changed();
    void boxes_changed();

private:
    void send_view(const QString& view, const QString& language = {});
    // "kind:name" with the current language; the name cut to ITEM_NAME_CHARS.
    void send_item_view(const QString& kind, const QString& name);
    void detach_current();

    Services services_;
    bool analytics_on_ = false;
    QDomDocument language_xml_en_;
    QDomDocument language_xml_cy_;
    QDomDocument current_xml_;
    QVariantMap words_; // current_xml_'s texts by key
    bool texts_loaded_ = false;
    std::unique_ptr<Screen> current_screen_;
    QString current_slug_;
    bool background_visible_ = true;
    int background_frame_ = 1;
    bool cleaned_up_ = false;
    std::function<void()> startup_teardown_;
    QPointer<QObject> lang_msg_;
    QPointer<QObject> update_msg_;
    QList<QMetaObject::Connection> lifecycle_connections_;
};
