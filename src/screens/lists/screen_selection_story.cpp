/*
 * Lists e-books by category and leads from a tap to the e-book's page in the browser.
 * build_entry() puts the address on the button, and story_tapped() copies it to current_url_ and
 * calls connection_check(). That asks one of two questions, depending on whether there is a
 * connection: leaving leads on to the grown-ups' gate, no connection leads back to the check. Both
 * use the one question_, so a new question replaces the one before, and clean_up() drops whichever
 * is open.
 */
#include "screens/lists/screen_selection_story.h"

#include "controls/gate/grown_ups_gate.h"
#include "core/catalogue/catalogue.h"
#include "core/diagnostics.h"
#include "core/global_object.h"
#include "core/names/spoken_names.h"
#include "core/screen_constants.h"
#include "core/sound/sound_control.h"
#include "platform/browser.h"

namespace {
CatalogueList::Params story_params()
{
    CatalogueList::Params p;
    p.slug = ScreenConstants::SCREEN_SELECTION_STORY;
    p.catalogue_en = QStringLiteral("xml/story_en.xml");
    p.catalogue_cy = QStringLiteral("xml/story_cy.xml");
    p.holder_kind = QStringLiteral("StoryHolder");
    p.container_name = QStringLiteral("story_holder_mc");
    p.holder_row = QStringLiteral("category");
    p.entry_row = QStringLiteral("story");
    p.description_field = QStringLiteral("story_desc");
    p.name_field = SpokenNames::STORY_FIELD;
    p.title_height = ScreenSelectionStory::TITLE_HEIGHT;
    p.entry_step = ScreenSelectionStory::ENTRY_STEP;
    p.entry_top = ScreenSelectionStory::ENTRY_TOP;
    p.open_step = ScreenSelectionStory::ENTRY_STEP;
    p.open_extra = ScreenSelectionStory::OPEN_EXTRA;
    p.padding = ScreenSelectionStory::PADDING;
    p.rule = CatalogueList::ScrollRule::TallerThanWindow;
    p.default_thumbnail = CheckIMGUpdate::DEFAULT_FALLBACK;
    p.spinners = true;
    return p;
}
} // namespace

// question_ keeps a reference to msg_box_, so msg_box_ must stay declared before it in the class.
ScreenSelectionStory::ScreenSelectionStory(Services services, QObject* parent)
    : CatalogueList(story_params(), services.list, parent),
      browser_(services.browser),
      msg_box_(this),
      question_(msg_box_)
{
}

ScreenSelectionStory::~ScreenSelectionStory() = default;

QUrl ScreenSelectionStory::view() const
{
    return QUrl(QStringLiteral("qrc:/pib/screens/lists/StoryListView.qml"));
}

QString ScreenSelectionStory::url_for(const QDomElement& story, const QString& platform)
{
    // A platform other than Android, desktop included, takes story_url.
    return Catalogue::field(story, platform == GlobalObject::ANDROID ? QStringLiteral("android_url")
                                                                     : QStringLiteral("story_url"));
}

void ScreenSelectionStory::setup_text(const QDomDocument& texts, const QString& language)
{
    CatalogueList::setup_text(texts, language);
    download_txt_ = Catalogue::text(texts, QStringLiteral("download_txt"));
    no_connection_ = {Catalogue::text(texts, QStringLiteral("no_connection_title")),
                      Catalogue::text(texts, QStringLiteral("no_connection_txt")),
                      Catalogue::text(texts, QStringLiteral("cancel_txt")),
                      Catalogue::text(texts, QStringLiteral("no_connection_again"))};
    // Only the title of the leaving question depends on the platform; any platform but iOS gets
    // the Android title.
    const bool ios = services_.global.platform() == GlobalObject::IOS;
    leaving_ = {Catalogue::text(texts, ios ? QStringLiteral("leaving_title_ios") : QStringLiteral("leaving_title_android")),
                Catalogue::text(texts, QStringLiteral("leaving_txt")),
                Catalogue::text(texts, QStringLiteral("leaving_cancel")),
                Catalogue::text(texts, QStringLiteral("leaving_ok"))};
    // Relabels the entries that already exist; build_entry() uses the stored download_txt_ for
    // those made later.
    for (ListEntry* entry : entries())
        entry->download_btn()->set_btn_txt(download_txt_);
}

void ScreenSelectionStory::init()
{
    msg_box_.hide_message();
    GlobalObject& global = services_.global;
    const bool quick = global.quick_story;
    // Read once and cleared, so a later visit is not taken for a quick open. The list opens either
    // way; the flag only decides whether the trace line is written.
    global.quick_story = false;
    // Nothing names the e-book of a quick open: the list is shown instead of a question
    // about no page.
    if (quick && current_url_.isEmpty())
        trace(QStringLiteral("[ScreenSelectionStory init] quick_story without an e-book: showing the list"));
    open_list(true);
}

QString ScreenSelectionStory::title_text(const QDomElement& category) const
{
    // A category carries its title as an attribute, while a story's own values are read as fields.
    return Catalogue::attribute(category, QStringLiteral("name"));
}

void ScreenSelectionStory::build_entry(ListEntry& entry, const QDomElement& story)
{
    entry.set_texts(description(story),
                    Catalogue::field(story, QStringLiteral("story_img")));
    entry.link = url_for(story, services_.global.platform());
    BasicButton* button = entry.download_btn();
    button->enable();
    button->set_btn_txt(download_txt_);
    // story_tapped() reads the address back under this same key, so the two must change together.
    button->set_button_vars({{QStringLiteral("the_url"), entry.link}});
}

void ScreenSelectionStory::hook_entry(ListEntry& entry)
{
    entry.actions << connect(entry.download_btn(), &BasicButton::clicked, this, [this, e = &entry] { story_tapped(e); });
}

void ScreenSelectionStory::story_tapped(ListEntry* entry)
{
    if (!tap_counts() || say_name_first(*entry))
        return;
    SoundControl::random_noise();
    emit item_viewed(QStringLiteral("story"), entry->name);
    // Must be set before connection_check(), because the actions behind both questions work from
    // current_url_ and get no address of their own.
    current_url_ = entry->download_btn()->button_vars().value(QStringLiteral("the_url")).toString();
    connection_check();
}

// Runs again each time OK is pressed on the no-connection question: still offline, it asks the
// same again; once online, it goes on to the leaving question.
void ScreenSelectionStory::connection_check()
{
    msg_box_.hide_message();
    if (services_.global.connection()->available())
        question_.ask(leaving_, [this] {
            // Read when OK is pressed and then copied, so the gate's action keeps this page even
            // if current_url_ changes while the gate is up.
            const QUrl page(current_url_);
            ask_grown_up(services_.gate, this, [this, page] { browser_.open(page); });
        });
    else
        question_.ask(no_connection_, [this] { connection_check(); });
}

void ScreenSelectionStory::tour_gate()
{
    // The gate normally follows an answered question, so one still open is dropped to give the
    // same picture.
    question_.drop();
    ask_grown_up(services_.gate, this, [] {});
}

void ScreenSelectionStory::tour_gate_wrong()
{
    // The gate is optional here; without one the pose does nothing.
    if (services_.gate)
        services_.gate->tour_wrong();
}

void ScreenSelectionStory::clean_up()
{
    CatalogueList::clean_up();
    // Forgets the pending action too, so no answer can open the gate or check again after the
    // screen has closed.
    question_.drop();
}
