/*
 * Fills the game list from its catalogue and decides what a tap on a game's button starts.
 * build_entry() stores each game's type and address on its button, and game_tapped() reads them
 * back. An internal game is handed over through global.game_link; an external one leaves its
 * address in current_url_ and starts a check. on_found() then puts the grown-ups' gate before the
 * browser, while on_lost() offers another try. A quick open goes the same two ways without a tap.
 */
#include "screens/lists/screen_selection_game.h"

#include "controls/gate/grown_ups_gate.h"
#include "core/catalogue/catalogue.h"
#include "core/global_object.h"
#include "core/names/spoken_names.h"
#include "core/screen_constants.h"
#include "core/sound/sound_control.h"
#include "platform/browser.h"

namespace {
CatalogueList::Params game_params()
{
    CatalogueList::Params p;
    p.slug = ScreenConstants::SCREEN_SELECTION_GAME;
    p.catalogue_en = QStringLiteral("xml/game_en.xml");
    p.catalogue_cy = QStringLiteral("xml/game_cy.xml");
    p.holder_kind = QStringLiteral("GameHolder");
    p.container_name = QStringLiteral("game_holder_mc");
    p.holder_row = QStringLiteral("game");
    p.description_field = QStringLiteral("game_desc");
    p.name_field = SpokenNames::GAME_FIELD;
    p.title_height = ScreenSelectionGame::TITLE_HEIGHT;
    p.holder_height = ScreenSelectionGame::HOLDER_HEIGHT;
    p.padding = ScreenSelectionGame::PADDING;
    p.rule = CatalogueList::ScrollRule::TallerThanWindow;
    p.default_thumbnail = CheckIMGUpdate::DEFAULT_FALLBACK;
    return p;
}
} // namespace

// question_ keeps a reference to msg_box_, so msg_box_ must stay declared before it in the class.
ScreenSelectionGame::ScreenSelectionGame(Services services, QObject* parent)
    : CatalogueList(game_params(), services.list, parent),
      brand_url_(services.brand_url),
      browser_(services.browser),
      msg_box_(this),
      question_(msg_box_),
      connection_(std::move(services.monitors))
{
}

ScreenSelectionGame::~ScreenSelectionGame() = default;

QUrl ScreenSelectionGame::view() const
{
    return QUrl(QStringLiteral("qrc:/pib/screens/lists/GameListView.qml"));
}

const QStringList& ScreenSelectionGame::built_in_games()
{
    // quick_play() looks global.game_link up here exactly, case included; what is not found is
    // treated as a web address.
    static const QStringList names{QStringLiteral("musicalPond"), QStringLiteral("presentersComposer"),
                                   QStringLiteral("wackaweed"), QStringLiteral("ballGame"),
                                   QStringLiteral("drumkit")};
    return names;
}

QString ScreenSelectionGame::game_type_of(const QString& catalogue_type)
{
    // An empty type or another spelling, such as "Internal", counts as external.
    return catalogue_type == INTERNAL ? INTERNAL : EXTERNAL;
}

QString ScreenSelectionGame::url_for(const QDomElement& game, const QString& platform)
{
    return Catalogue::field(game, platform == GlobalObject::ANDROID ? QStringLiteral("android_url")
                                                                    : QStringLiteral("game_url"));
}

void ScreenSelectionGame::setup_text(const QDomDocument& texts, const QString& language)
{
    CatalogueList::setup_text(texts, language);
    play_txt_ = Catalogue::text(texts, QStringLiteral("play_txt"));
    download_txt_ = Catalogue::text(texts, QStringLiteral("download_txt"));
    no_connection_ = {Catalogue::text(texts, QStringLiteral("no_connection_title")),
                      Catalogue::text(texts, QStringLiteral("no_connection_txt")),
                      Catalogue::text(texts, QStringLiteral("cancel_txt")),
                      Catalogue::text(texts, QStringLiteral("no_connection_again"))};
    // Entries that already exist take the new words here; later ones are labelled by
    // build_entry().
    for (ListEntry* entry : entries())
        label(*entry);
}

// Reads the type from the button's variables, so build_entry() must set those first; without them
// a game would be labelled as a download.
void ScreenSelectionGame::label(ListEntry& entry)
{
    const bool internal = entry.download_btn()->button_vars().value(QStringLiteral("game_type")) == INTERNAL;
    entry.download_btn()->set_btn_txt(internal ? play_txt_ : download_txt_);
}

void ScreenSelectionGame::init()
{
    msg_box_.hide_message();
    GlobalObject& global = services_.global;
    const bool quick = global.quick_game;
    // Cleared before the list opens, so the flag serves one visit and the next shows the list as
    // usual.
    global.quick_game = false;
    open_list(!quick);
    if (quick)
        quick_play();
}

QString ScreenSelectionGame::title_text(const QDomElement& game) const
{
    return Catalogue::field(game, QStringLiteral("game_name"));
}

void ScreenSelectionGame::build_entry(ListEntry& entry, const QDomElement& game)
{
    entry.set_texts(description(game),
                    Catalogue::field(game, QStringLiteral("game_img")));
    entry.link = url_for(game, services_.global.platform());
    BasicButton* button = entry.download_btn();
    button->enable();
    button->set_button_vars({{QStringLiteral("game_type"), game_type_of(Catalogue::field(game, QStringLiteral("game_type")))},
                             {QStringLiteral("url"), entry.link}});
    label(entry);
}

void ScreenSelectionGame::hook_entry(ListEntry& entry)
{
    entry.actions << connect(entry.download_btn(), &BasicButton::clicked, this, [this, e = &entry] { game_tapped(e); });
}

void ScreenSelectionGame::game_tapped(ListEntry* entry)
{
    // A tap that does not count stops here, before say_name_first() is called.
    if (!tap_counts() || say_name_first(*entry))
        return;
    SoundControl::random_noise();
    const QVariantMap vars = entry->download_btn()->button_vars();
    current_url_ = vars.value(QStringLiteral("url")).toString();
    emit item_viewed(QStringLiteral("game"), entry->name);
    if (vars.value(QStringLiteral("game_type")) == INTERNAL) {
        services_.global.game_link = current_url_;
        request_screen(ScreenConstants::SCREEN_GAME);
        return;
    }
    check(QUrl(current_url_));
}

void ScreenSelectionGame::quick_play()
{
    GlobalObject& global = services_.global;
    if (built_in_games().contains(global.game_link)) {
        request_screen(ScreenConstants::SCREEN_GAME);
        return;
    }
    current_url_ = global.game_link;
    // The brand's site is what gets checked, but the page on_found() opens is current_url_, set
    // just above.
    check(brand_url_);
}

void ScreenSelectionGame::check(const QUrl& address)
{
    // Ends an earlier check first; otherwise its hooks would remain and one answer would run
    // on_found() or on_lost() twice.
    stop_check();
    found_ = connect(&connection_, &CheckConnection::found_connection, this, &ScreenSelectionGame::on_found);
    lost_ = connect(&connection_, &CheckConnection::lost_connection, this, &ScreenSelectionGame::on_lost);
    connection_.check_url(address, false);
}

void ScreenSelectionGame::stop_check()
{
    // Disconnecting an empty connection does nothing, so this can be called with no check under
    // way. The emptied found_ is also what makes checking() false.
    disconnect(found_);
    disconnect(lost_);
    found_ = {};
    lost_ = {};
    connection_.stop_checking();
}

void ScreenSelectionGame::on_found()
{
    stop_check();
    // Copied into the action, so a later change of current_url_ cannot alter the page this gate
    // opens.
    const QUrl page(current_url_);
    ask_grown_up(services_.gate, this, [this, page] { browser_.open(page); });
}

void ScreenSelectionGame::on_lost()
{
    SoundControl::fail_noise();
    stop_check();
    // OK checks current_url_ and may end up here again, so the question returns for as long as the
    // check fails.
    question_.ask(no_connection_, [this] { check(QUrl(current_url_)); });
}

void ScreenSelectionGame::clean_up()
{
    CatalogueList::clean_up();
    // The question goes before the check is stopped, since its OK would start a new one on a
    // closed screen.
    question_.drop();
    stop_check();
}
