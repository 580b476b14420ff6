/*
 * Lists songs by show, plays the one tapped, and lets songs be kept for offline use. Each entry
 * whose song can be kept gets a KeepMark and is filed in by_address_ under its keep address; one
 * address may have several entries. KeptSongs does the keeping and reports back by address, and
 * show_kept() brings marks and thumbnail colours in line with it. Taps on a mark go the other way,
 * to keep() or to a question. Removal passes both a question and the grown-ups' gate. Without
 * KeptSongs the list still plays songs but has no marks.
 */
#include "screens/lists/screen_selection_video.h"

#include "core/video_link.h"

#include "controls/gate/grown_ups_gate.h"

#include "core/catalogue/catalogue.h"
#include "core/global_object.h"
#include "core/names/spoken_names.h"
#include "core/offline/kept_songs.h"
#include "core/offline/listed_songs.h"
#include "core/screen_constants.h"
#include "core/sound/sound_control.h"


namespace {
CatalogueList::Params video_params()
{
    CatalogueList::Params p;
    p.slug = ScreenConstants::SCREEN_SELECTION_VIDEO;
    p.catalogue_en = QStringLiteral("xml/en-vod.xml");
    p.catalogue_cy = QStringLiteral("xml/cy-vod.xml");
    p.holder_kind = QStringLiteral("VideoHolder");
    p.container_name = QStringLiteral("video_holder_mc");
    p.holder_row = QStringLiteral("show");
    p.entry_row = QStringLiteral("video");
    p.description_field = QStringLiteral("video_desc");
    p.name_field = SpokenNames::VIDEO_FIELD;
    p.title_height = ScreenSelectionVideo::TITLE_HEIGHT;
    p.entry_step = ScreenSelectionVideo::ENTRY_STEP;
    p.entry_top = ScreenSelectionVideo::ENTRY_TOP;
    p.open_step = ScreenSelectionVideo::ENTRY_STEP;
    p.open_extra = 0;
    p.padding = ScreenSelectionVideo::PADDING;
    // This list scrolls by its number of entries, where the game and story lists go by their
    // height.
    p.rule = CatalogueList::ScrollRule::MoreThanThreeEntries;
    p.default_thumbnail = CheckIMGUpdate::VIDEO_FALLBACK;
    p.hide_whole_entry = true;
    p.spinners = true;
    return p;
}

QString text(const QDomDocument& texts, const char* key)
{
    return Catalogue::text(texts, QLatin1String(key));
}
} // namespace

ScreenSelectionVideo::ScreenSelectionVideo(Services services, QObject* parent)
    : CatalogueList(video_params(), services.list, parent),
      kept_(services.kept),
      loading_arrow_(services.list.clock, this),
      question_(msg_box_)
{
    // Both boxes start hidden: msg_box_ carries questions with an action, confirm_box_ only the
    // too-big notice.
    msg_box_.hide_message();
    confirm_box_.hide_message();
}

ScreenSelectionVideo::ScreenSelectionVideo(CatalogueList::Services list, QObject* parent)
    : ScreenSelectionVideo(Services{list}, parent)
{
}

ScreenSelectionVideo::~ScreenSelectionVideo() = default;

QUrl ScreenSelectionVideo::view() const
{
    return QUrl(QStringLiteral("qrc:/pib/screens/lists/VideoListView.qml"));
}

// Any platform but iOS takes the Android link, so a desktop build does too.
QString ScreenSelectionVideo::link_for(const QDomElement& video, const QString& platform)
{
    return Catalogue::field(video, platform == GlobalObject::IOS ? QStringLiteral("video_link")
                                                                 : QStringLiteral("video_link_android"));
}

// Gives null for a null entry, for one without a keep button and for a button of another type, so
// callers test the result instead of the entry.
KeepMark* ScreenSelectionVideo::keep_mark(const ListEntry* entry)
{
    return entry ? qobject_cast<KeepMark*>(entry->keep_btn()) : nullptr;
}

void ScreenSelectionVideo::setup_text(const QDomDocument& texts, const QString& language)
{
    CatalogueList::setup_text(texts, language);
    names_ = {text(texts, "keep_song_name"), text(texts, "waiting_song_name"), text(texts, "keeping_song_name"),
              text(texts, "paused_song_name"), text(texts, "kept_song_name")};
    room_title_ = text(texts, "keep_room_title");
    room_txt_ = text(texts, "keep_room_txt");
    remove_title_ = text(texts, "keep_remove_title");
    remove_txt_ = text(texts, "keep_remove_txt");
    remove_ok_ = text(texts, "keep_remove_ok");
    cancel_txt_ = text(texts, "cancel_txt");
    too_big_title_ = text(texts, "keep_too_big_title");
    too_big_txt_ = text(texts, "keep_too_big_txt");
    too_big_ok_ = text(texts, "keep_too_big_ok");
    // Each box's buttons at one size, in both languages.
    const QStringList answers = services_.global.every_language({QStringLiteral("keep_remove_ok"), QStringLiteral("cancel_txt")});
    msg_box_.ok_btn()->set_size_texts(answers);
    msg_box_.cancel_btn()->set_size_texts(answers);
    confirm_box_.ok_btn()->set_size_texts(services_.global.every_language({QStringLiteral("keep_too_big_ok")}));
    // Marks already on the list take the new names. An address with two entries comes up twice
    // here, which only repeats the same update.
    for (auto it = by_address_.cbegin(); it != by_address_.cend(); ++it)
        show_kept(it.key());
}

void ScreenSelectionVideo::show_video_loader(bool show)
{
    // The arrow is started or stopped on every call; the test below only spares QML a signal when
    // the flag has not changed.
    if (show)
        loading_arrow_.init();
    else
        loading_arrow_.clean_up();
    if (show == video_loader_)
        return;
    video_loader_ = show;
    emit video_loader_changed();
}

void ScreenSelectionVideo::init()
{
    show_video_loader(true);
    // Looked up before open_list(), because grey_picture() relies on it. It is not looked up again
    // here during the visit, so a connection that comes or goes later does not recolour the
    // thumbnails.
    internet_found_ = services_.global.connection()->available();
    emit internet_found_changed();
    if (kept_) {
        kept_->open();
        // These hooks are collected so that clean_up() can undo them; left in place, the next
        // init() would add a second set and each report would be handled twice.
        kept_hooks_ << connect(kept_, &KeptSongs::changed, this, &ScreenSelectionVideo::show_kept);
        // KeptSongs may report on a song this list does not show; only listed ones bring up a
        // question.
        kept_hooks_ << connect(kept_, &KeptSongs::room_needed, this, [this](const QString& address) {
            if (by_address_.contains(address))
                ask_room(address);
        });
        kept_hooks_ << connect(kept_, &KeptSongs::too_big, this, [this](const QString& address) {
            if (by_address_.contains(address))
                tell_too_big();
        });
    }
    open_list(true);
    show_video_loader(false);
}

QString ScreenSelectionVideo::title_text(const QDomElement& show) const
{
    return Catalogue::attribute(show, QStringLiteral("name"));
}

void ScreenSelectionVideo::build_entry(ListEntry& entry, const QDomElement& video)
{
    entry.set_texts(description(video),
                    Catalogue::field(video, QStringLiteral("video_img")));
    entry.link = link_for(video, services_.global.platform());
    entry.img_holder()->set_video_url(entry.link);
    // An empty address means the song cannot be kept, or there is nothing to keep it with; the
    // entry then gets no mark and only plays.
    const QString address = kept_ ? ListedSongs::keep_address(video) : QString();
    if (address.isEmpty())
        return;
    // The title is cut to 200 characters; it later fills the %1 of the questions.
    entry.set_keep_btn(new KeepMark(address, ListedSongs::twin_link(video),
                                    Catalogue::field(video, QStringLiteral("video_title")).left(200)));
    // Filed before show_kept() is called, which finds the entry, and so its new mark, through
    // by_address_.
    by_address_.insert(address, &entry);
    show_kept(address);
}

void ScreenSelectionVideo::hook_entry(ListEntry& entry)
{
    entry.actions << connect(&entry, &ListEntry::tapped, this, [this, e = &entry] { video_tapped(e); });
    // Runs after build_entry() has had the chance to add a mark; an entry without one is only
    // hooked for playing.
    if (KeepMark* mark = keep_mark(&entry))
        entry.actions << connect(mark, &BasicButton::clicked, this, [this, mark] { keep_tapped(mark); });
}

// Grey marks a song that cannot play now: no connection, a stream link, and no kept file. A
// picture not yet decoded is never grey, and with a connection the first test already settles it.
bool ScreenSelectionVideo::grey_picture(const ListEntry& entry, bool decoded) const
{
    // A kept song plays without the network.
    return !internet_found_ && is_stream_link(entry.link) && decoded &&
           !(kept_ && !kept_->playable_file(entry.link).isEmpty());
}

void ScreenSelectionVideo::show_kept(const QString& address)
{
    if (!kept_)
        return;
    // Read once and shown on every entry with this address, so the same song under two shows has
    // the same mark in both.
    const KeptSongs::State state = kept_->state(address);
    const double progress = kept_->progress(address);
    for (ListEntry* entry : by_address_.values(address)) {
        if (KeepMark* mark = keep_mark(entry))
            mark->show(state, progress, names_);
        // Kept or gone while offline: the thumbnail's colour follows.
        if (entry->has_picture()) {
            // The picture is set again only when its colour must change, so a report that merely
            // moves the progress leaves it alone. An entry without a picture is skipped.
            const bool grey = grey_picture(*entry, true);
            if (grey != entry->grey())
                entry->set_picture(entry->img_holder()->picture_url(), grey);
        }
    }
}

void ScreenSelectionVideo::video_tapped(ListEntry* entry)
{
    if (!tap_counts() || say_name_first(*entry))
        return;
    SoundControl::random_noise();
    unhook_list();
    question_.drop();
    // The link is handed over through the shared global object, so it must be written before the
    // video screen is requested.
    services_.global.video_link = entry->link;
    emit item_viewed(QStringLiteral("song"), entry->name);
    request_screen(ScreenConstants::SCREEN_VIDEO);
}

void ScreenSelectionVideo::keep_tapped(KeepMark* mark)
{
    if (!tap_counts() || !kept_)
        return;
    // keep() both starts a new song and takes up a paused one, while a kept song leads to the
    // removal question. A tap on a song already waiting or downloading does nothing and makes no
    // sound.
    switch (kept_->state(mark->address())) {
    case KeptSongs::State::None:
    case KeptSongs::State::Paused:
        SoundControl::random_noise();
        kept_->keep(mark->address(), mark->twin());
        break;
    case KeptSongs::State::Kept:
        SoundControl::random_noise();
        ask_remove(mark);
        break;
    case KeptSongs::State::Waiting:
    case KeptSongs::State::Downloading:
        break;
    }
}

// Takes the first title that is not empty among the entries with this address. A kept song that is
// not on this list gives an empty title, and the question is then asked without a name.
QString ScreenSelectionVideo::title_of(const QString& address) const
{
    for (ListEntry* entry : by_address_.values(address))
        if (KeepMark* mark = keep_mark(entry); mark && !mark->title().isEmpty())
            return mark->title();
    return {};
}

// Kept songs go only when a grown-up says so: the question, then the grown-ups' gate.
void ScreenSelectionVideo::ask_remove(KeepMark* mark)
{
    // The actions below hold the address and not the mark, so they do not depend on the mark still
    // existing when the gate is passed.
    const QString address = mark->address();
    QString txt = remove_txt_;
    // replace() leaves a text without %1 as it is, and a %1 inside the title is not filled in
    // again.
    txt.replace(QLatin1String("%1"), mark->title());
    question_.ask({remove_title_, txt, cancel_txt_, remove_ok_}, [this, address] {
        ask_grown_up(services_.gate, this, [this, address] { kept_->remove(address); });
    });
}

// No room for the song: remove the oldest other kept song (a grown-up's choice, through the
// gate), then keep it.
// One at a time: if that is not enough, the next answer asks about the next oldest.
void ScreenSelectionVideo::ask_room(const QString& address)
{
    // The song asking for room is passed along so that it is not offered for removal itself. An
    // empty answer means nothing is left to remove, and the too-big notice is shown instead.
    const QString oldest = kept_->oldest(address);
    if (oldest.isEmpty()) {
        tell_too_big();
        return;
    }
    // keep() needs the twin link along with the address; if several entries share the address, the
    // last mark visited supplies it.
    QString twin;
    for (ListEntry* entry : by_address_.values(address))
        if (KeepMark* mark = keep_mark(entry))
            twin = mark->twin();
    QString title = title_of(oldest);
    QString txt = room_txt_;
    txt.replace(QLatin1String("%1"), title);
    question_.ask({room_title_, txt, cancel_txt_, remove_ok_}, [this, address, twin, oldest] {
        ask_grown_up(services_.gate, this, [this, address, twin, oldest] {
            // The old song goes first so that its room is free when keep() runs; the other way
            // round, keep() would meet the same shortage again.
            kept_->remove(oldest);
            kept_->keep(address, twin);
        });
    });
}

void ScreenSelectionVideo::tell_too_big()
{
    // The open question and its action go before the notice appears, so only one box is up. The
    // notice has no action of its own.
    question_.drop();
    confirm_box_.show_message(too_big_title_, too_big_txt_, too_big_ok_);
}

void ScreenSelectionVideo::clean_up()
{
    // The hooks go before the base class cleans up, so a report on a song cannot reach the entries
    // while the list is being closed.
    for (const QMetaObject::Connection& c : std::as_const(kept_hooks_))
        disconnect(c);
    kept_hooks_.clear();
    question_.drop();
    confirm_box_.hide_message();
    CatalogueList::clean_up();
}

// A pose for screenshots: it only repaints marks and one thumbnail and keeps or removes no song.
// The next show_kept() for these addresses puts the true state back. With a start limit of 0 and
// the second show at y = 400, the list is set to -400.
void ScreenSelectionVideo::tour_keeping()
{
    // The second show at the top of the window.
    if (holders().size() > 1)
        scrollbar_mc()->set_position(IOSScrollArea::VERTICAL, scrollbar_mc()->start_limit(IOSScrollArea::VERTICAL) -
                                                                   holders().at(1)->y());
    // Counts the entries that have a mark, passing over the rest: the first is drawn as kept, the
    // second as 40% downloaded, and the loop ends there.
    int shown = 0;
    for (ListEntry* entry : entries()) {
        KeepMark* mark = keep_mark(entry);
        if (!mark)
            continue;
        if (shown == 0) {
            mark->show(KeptSongs::State::Kept, 1, names_);
            // A kept song plays offline: never grey.
            if (entry->has_picture())
                entry->set_picture(entry->img_holder()->picture_url(), false);
        } else if (shown == 1)
            mark->show(KeptSongs::State::Downloading, 0.4, names_);
        if (++shown == 2)
            break;
    }
}

void ScreenSelectionVideo::tour_full()
{
    tour_keeping();
    QString txt = room_txt_;
    for (ListEntry* entry : entries())
        if (KeepMark* mark = keep_mark(entry)) {
            // The first mark's title stands in for the oldest kept song, so the pose needs no song
            // to be kept.
            txt.replace(QLatin1String("%1"), mark->title());
            break;
        }
    // The action is empty, so OK removes nothing and brings up no gate.
    question_.ask({room_title_, txt, cancel_txt_, remove_ok_}, [] {});
}
