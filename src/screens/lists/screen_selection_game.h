#pragma once

#include "controls/simple_message_box.h"
#include "core/check_connection.h"
#include "platform/url_monitor.h"
#include "screens/lists/catalogue_list.h"
#include "screens/lists/list_question.h"

#include <QStringList>
#include <QUrl>

class Browser;

// The game list (screen_selection_game): one holder per game. A built-in game's button starts
// it in the game host; an external game's button opens its page after a connection check.
// Entered with quick_game set, the list is skipped and the promo's game starts at once.
class ScreenSelectionGame : public CatalogueList {
    Q_OBJECT
    Q_PROPERTY(ScrollItem* game_holder_mc READ holder_mc CONSTANT)
    Q_PROPERTY(SimpleMessageBox* msg_box READ msg_box CONSTANT)

public:
    static constexpr qreal TITLE_HEIGHT = 72;
    // A holder's own height with a short description: its title bar over its picture, and its
    // description and button beside the picture. A longer description makes it taller.
    static constexpr qreal HOLDER_HEIGHT = 300;
    static constexpr qreal PADDING = 0;
    static inline const QString INTERNAL = QStringLiteral("internal");
    static inline const QString EXTERNAL = QStringLiteral("external");

    struct Services {
        CatalogueList::Services list;
        Browser& browser;
        // Makes the monitor of the screen's own one-shot checks.
        UrlMonitorFactory monitors;
        // The brand's public web site, checked before a promo's external game opens.
        QUrl brand_url;
    };
    explicit ScreenSelectionGame(Services services, QObject* parent = nullptr);
    ~ScreenSelectionGame() override;

    void setup_text(const QDomDocument& texts, const QString& language) override;
    void init() override;
    void clean_up() override;
    QUrl view() const override;

    SimpleMessageBox* msg_box() { return &msg_box_; }
    const QString& current_url() const { return current_url_; }
    // A check of the screen's own monitor is waiting for its answer.
    bool checking() const { return bool(found_); }

    // The five game keys of the game host.
    static const QStringList& built_in_games();
    // "internal" for exactly "internal", else "external".
    static QString game_type_of(const QString& catalogue_type);
    // android_url on android, game_url on any other platform.
    static QString url_for(const QDomElement& game, const QString& platform);

protected:
    QString title_text(const QDomElement& game) const override;
    void build_entry(ListEntry& entry, const QDomElement& game) override;
    void hook_entry(ListEntry& entry) override;

private:
    void game_tapped(ListEntry* entry);
    void quick_play();
    // One check of address; found opens current_url, lost asks the no-connection question.
    void check(const QUrl& address);
    void stop_check();
    void on_found();
    void on_lost();
    void label(ListEntry& entry);

    QUrl brand_url_;
    Browser& browser_;
    SimpleMessageBox msg_box_;
    ListQuestion question_;
    CheckConnection connection_;
    QMetaObject::Connection found_;
    QMetaObject::Connection lost_;
    QString current_url_;
    QString play_txt_;
    QString download_txt_;
    ListQuestion::Texts no_connection_;
};
