/*
 * Turns an XML catalogue into a stack of holders and entries and keeps that stack laid out while
 * the screen is open. open_list reads the current language's catalogue into catalogue_, which
 * build_list then needs to create the holders, with the subclass filling and hooking each entry.
 * After that, title taps and height reports change a holder's real_height, and seperate_holders
 * works out the positions and the scrolling from those heights. Thumbnails arrive in a chain:
 * load_next_thumbnail asks for one, on_img_ready stores it and schedules the next, both sharing
 * thumbnail_index_ and waiting_for_img_. clean_up cuts the connections, the loaders and the
 * pending timer.
 */
#include "screens/lists/catalogue_list.h"

#include "controls/scroll/windowed_repeater.h"
#include "core/catalogue/catalogue.h"
#include "core/catalogue/description.h"
#include "core/global_object.h"
#include "core/names/spoken_names.h"
#include "core/screen_constants.h"
#include "core/sound/sound_control.h"
#include "screens/lists/list_picture.h"

// The base class reads params.slug before params is moved from. The later members take the
// container name from params_, so params_ must stay declared ahead of scrollbar_mc_ and holder_mc_
// in the class.
CatalogueList::CatalogueList(Params params, Services services, QObject* parent)
    : Screen(params.slug, parent),
      services_(services),
      params_(std::move(params)),
      scrollbar_mc_(services.clock, SCROLL_WINDOW, this),
      holder_mc_(params_.container_name, CONTAINER, this),
      back_btn_(this),
      pib_logo_(this),
      xml_loader_(CheckXMLUpdate::Services{services.files, *services.global.connection(), services.http,
                                           services.global.kelpo_link}),
      img_loader_(CheckIMGUpdate::Services{services.files, *services.global.connection(), services.http})
{
    // The same name holder_mc_ was built with; the two must agree.
    scrollbar_mc_.set_item(params_.container_name);
    WindowedRepeater::register_type();
    ListPicture::register_type();
}

CatalogueList::~CatalogueList() = default;

QList<QObject*> CatalogueList::holder_objects() const
{
    QList<QObject*> out;
    out.reserve(holders_.size());
    for (ListHolder* h : holders_)
        out << h;
    return out;
}

void CatalogueList::setup_text(const QDomDocument& texts, const QString& language)
{
    Q_UNUSED(language);
    texts_ = texts;
    back_btn_.set_btn_txt(Catalogue::text(texts, QStringLiteral("back_btn")));
    back_btn_.set_size_texts(services_.global.every_language({QStringLiteral("back_btn")}));
}

void CatalogueList::open_list(bool build)
{
    // The catalogue paths are relative: the link's text is put in front as it is, with no
    // separator added.
    const QString& address =
        services_.global.language() == GlobalObject::LANG_EN ? params_.catalogue_en : params_.catalogue_cy;
    catalogue_ = read_catalogue(services_.global.kelpo_link.toString() + address);

    back_btn_x_ = STAGE_WIDTH;
    emit back_btn_x_changed();
    back_btn_.enable();
    // The connections are kept so that clean_up can cut them, which stops a late tap from asking
    // for the intro screen again.
    back_actions_ << connect(&back_btn_, &BasicButton::clicked, this, &CatalogueList::go_home);
    back_actions_ << connect(&pib_logo_, &BasicButton::clicked, this, &CatalogueList::go_home);

    if (build)
        build_list();
}

// An override changes the list's own catalogue only: build_list reads the other language's file
// straight from xml_loader_.
QDomDocument CatalogueList::read_catalogue(const QString& address)
{
    return xml_loader_.quickLoadXML(address);
}

void CatalogueList::go_home()
{
    SoundControl::random_noise();
    request_screen(ScreenConstants::SCREEN_INTRO);
}

bool CatalogueList::say_name_first(ListEntry& entry)
{
    return services_.names && services_.names->say_first(&entry, services_.global.language(), entry.name);
}

QString CatalogueList::description(const QDomElement& row) const
{
    return Catalogue::field(row, params_.description_field);
}

// Needs catalogue_ filled by open_list. It appends to holders_ and entries_ without clearing them,
// so it is meant to run once per screen.
void CatalogueList::build_list()
{
    // Every title and every description of the list in both languages: each kind of label is
    // drawn at the one size at which all of them fit.
    const bool english = services_.global.language() == GlobalObject::LANG_EN;
    // The other language's file supplies texts for sizing only; no holder is built from it.
    const QDomDocument other = xml_loader_.quickLoadXML(services_.global.kelpo_link.toString() +
                                                        (english ? params_.catalogue_cy : params_.catalogue_en));
    const QDomDocument& own = catalogue_;
    QStringList titles;
    QStringList descriptions;
    for (const QDomDocument* doc : {&own, &other})
        for (const QDomElement& row : Catalogue::rows(*doc, params_.holder_row)) {
            titles << title_text(row);
            const QList<QDomElement> rows =
                params_.entry_row.isEmpty() ? QList<QDomElement>{row} : Catalogue::children(row, params_.entry_row);
            // Put through safe_description just as ListEntry::set_texts does with lbl_1, so the
            // texts measured have the same form as the texts drawn.
            for (const QDomElement& entry : rows)
                descriptions << Catalogue::safe_description(description(entry));
        }
    titles.removeDuplicates();
    descriptions.removeDuplicates();

    for (const QDomElement& row : Catalogue::rows(catalogue_, params_.holder_row)) {
        auto* holder = new ListHolder(params_.holder_kind, int(holders_.size()), params_.title_height, this);
        // Holders start open, which is why the entries below are hooked at once and the marks are
        // set to open.
        holder->set_mode(ListHolder::OPEN_HOLDER);
        ListTitle* title = holder->title();
        title->set_lbl_title(title_text(row));
        title->set_size_texts(titles);
        title->show_marks(true);
        title->enable();
        title_actions_ << connect(title, &BasicButton::clicked, this, [this, holder] { title_tapped(holder); });

        // With no entry_row the holder's row serves as its single entry, so the loop below runs
        // once with j = 0.
        const QList<QDomElement> rows =
            params_.entry_row.isEmpty() ? QList<QDomElement>{row} : Catalogue::children(row, params_.entry_row);
        for (qsizetype j = 0; j < rows.size(); ++j) {
            // The index counts through the whole list, while y starts again in each holder. With
            // entry_step 100 and entry_top 80, the third entry (j = 2) sits at 280.
            auto* entry = new ListEntry(services_.clock, int(entries_.size()),
                                        params_.entry_step * qreal(j) + params_.entry_top, IMG_SIZE, holder);
            build_entry(*entry, rows.at(j));
            entry->name = Catalogue::field(rows.at(j), params_.name_field);
            entry->set_size_texts(descriptions);
            if (params_.spinners)
                entry->show_loader(true);
            // Hooked after build_entry and the name, so the subclass finds the entry filled in
            // when it connects the actions.
            hook_entry(*entry);
            holder->add_entry(entry);
            entries_ << entry;
        }
        // The starting height is set before the connection is made, so setting it does not call
        // own_height_changed. The view's later reports do.
        if (params_.holder_height > 0) {
            holder->set_own_height(params_.holder_height);
            holder->set_real_height(holder->own_height());
            height_reports_ << connect(holder, &ListHolder::own_height_changed, this,
                                       [this, holder] { own_height_changed(holder); });
        } else {
            // With open_step 100, open_extra 90 and three rows the open height is 390. It is also
            // kept as info_height, because real_height is overwritten when the holder closes and
            // title_tapped needs the open value back.
            const qreal open = params_.open_step * qreal(rows.size()) + params_.open_extra;
            holder->set_real_height(open);
            holder->set_info_height(open);
        }
        holders_ << holder;
    }
    // Stacked before the view sees them (it makes only the holders in the window), and again
    // once it has reported their own heights.
    seperate_holders();
    handing_over_ = true;
    emit holders_changed();
    handing_over_ = false;
    seperate_holders();
    set_scrollbar_visible(true);

    thumbnail_index_ = 0;
    // Connected before the first request, since an answer given during that call would otherwise
    // be missed.
    img_ready_ = connect(&img_loader_, &CheckIMGUpdate::img_ready, this, &CatalogueList::on_img_ready);
    load_next_thumbnail();
}

// A report for a closed holder is not lost: own_height keeps it, and title_tapped reads it when
// the holder opens. During the handover in build_list the new height is stored but not stacked, so
// many reports cost one stacking instead of one each.
void CatalogueList::own_height_changed(ListHolder* holder)
{
    if (!holder->is_open())
        return;
    holder->set_real_height(holder->own_height());
    if (!handing_over_)
        seperate_holders();
}

void CatalogueList::set_scrollbar_visible(bool visible)
{
    if (visible == scrollbar_visible_)
        return;
    scrollbar_visible_ = visible;
    emit scrollbar_visible_changed();
}

// Places come from real_height alone, so call this after changing any height. An open holder is
// followed by the padding, a closed one is not: with heights 72 (closed), 300 (open) and 72
// (closed) and padding 10, the holders sit at 0, 72 and 382, and the container is 454 high.
void CatalogueList::seperate_holders()
{
    qreal running = 0;
    for (ListHolder* holder : std::as_const(holders_)) {
        holder->set_y(running);
        running += holder->real_height();
        if (holder->is_open())
            running += params_.padding;
    }
    // Must come before the rule is checked, because TallerThanWindow compares this height.
    holder_mc_.set_height(running);

    scrollbar_mc_.disable();
    if (scroll_rule_holds()) {
        scrollbar_mc_.enable();
    } else if (const qreal top = scrollbar_mc_.start_limit(IOSScrollArea::VERTICAL); holder_mc_.y() != top) {
        // With scrolling off, a list left scrolled away would stay out of reach.
        scrollbar_mc_.set_position(IOSScrollArea::VERTICAL, top);
    }
    // Raised before the signal, so the view reads the new count when it is told.
    ++stack_revision_;
    emit restacked();
}

bool CatalogueList::scroll_rule_holds() const
{
    switch (params_.rule) {
    case ScrollRule::MoreThanThreeEntries:
        // Entries in closed holders count too, so opening and closing never changes this answer:
        // three entries do not scroll, four do.
        return entries_.size() > 3;
    case ScrollRule::TallerThanWindow:
        return holder_mc_.height() > scrollbar_mc_.h();
    }
    return false;
}

void CatalogueList::title_tapped(ListHolder* holder)
{
    if (tap_counts()) {
        SoundControl::random_noise();
        const bool open = !holder->is_open();
        holder->set_mode(open ? ListHolder::OPEN_HOLDER : ListHolder::CLOSED_HOLDER);
        // A closed holder shrinks to its title bar. An open one takes the height its view last
        // reported, or the height fixed at building when holder_height is not set.
        holder->set_real_height(!open                       ? holder->title()->height()
                                : params_.holder_height > 0 ? holder->own_height()
                                                            : holder->info_height());
        holder->title()->show_marks(open);
        for (ListEntry* entry : holder->entries()) {
            if (open)
                open_entry(*entry);
            else
                close_entry(*entry);
        }
    }
    seperate_holders();
}

// Undone by open_entry. Unhooking here matters because open_entry hooks again: without it each
// round would add a second set of connections and one tap would act twice.
void CatalogueList::close_entry(ListEntry& entry)
{
    entry.unhook();
    if (params_.hide_whole_entry)
        entry.set_visible(false);
    else
        entry.set_parts_visible(false);
    entry.download_btn()->disable();
    entry.set_takes_pointer(false);
    // A spinner still waiting for its thumbnail would show over the holders below.
    if (params_.spinners)
        entry.show_loader(false);
}

void CatalogueList::open_entry(ListEntry& entry)
{
    // Both flags are set, so this restores the entry whichever of the two hide_whole_entry made
    // close_entry clear.
    entry.set_visible(true);
    entry.set_parts_visible(true);
    entry.download_btn()->enable();
    entry.set_takes_pointer(true);
    // A thumbnail may have come in while the holder was closed; then there is nothing left to wait
    // for.
    if (params_.spinners && !entry.has_picture())
        entry.show_loader(true);
    hook_entry(entry);
}

void CatalogueList::unhook_list()
{
    for (const QMetaObject::Connection& c : std::as_const(title_actions_))
        disconnect(c);
    title_actions_.clear();
    for (ListHolder* holder : std::as_const(holders_))
        holder->title()->disable();
    for (ListEntry* entry : std::as_const(entries_))
        entry->unhook();
}

bool CatalogueList::grey_picture(const ListEntry& entry, bool decoded) const
{
    Q_UNUSED(entry);
    Q_UNUSED(decoded);
    return false;
}

void CatalogueList::load_next_thumbnail()
{
    // Ends the chain, and also covers an empty list, where at() would have no entry to return.
    if (thumbnail_index_ >= entries_.size())
        return;
    waiting_for_img_ = true;
    // The cache may answer before this returns.
    img_loader_.loadLatestIMG(entries_.at(thumbnail_index_)->img_url(), params_.default_thumbnail);
}

void CatalogueList::on_img_ready()
{
    // Takes one answer per request. A repeated signal would otherwise move the index on and give a
    // picture to the wrong entry.
    if (!waiting_for_img_)
        return;
    waiting_for_img_ = false;
    ListEntry* entry = entries_.at(thumbnail_index_);
    // The entry keeps the file; its view decodes the picture while it is seen.
    entry->set_picture(img_loader_.response_url, grey_picture(*entry, !img_loader_.response.isNull()));
    if (params_.spinners)
        entry->show_loader(false);
    ++thumbnail_index_;
    // After the last entry the index equals the list's size and no timer is set.
    if (thumbnail_index_ < entries_.size())
        thumbnail_pause_ = services_.clock.call_later(THUMBNAIL_PAUSE_MS, [this] { load_next_thumbnail(); });
}

void CatalogueList::clean_up()
{
    scrollbar_mc_.disable();

    back_btn_.disable();
    for (const QMetaObject::Connection& c : std::as_const(back_actions_))
        disconnect(c);
    back_actions_.clear();

    unhook_list();
    for (const QMetaObject::Connection& c : std::as_const(height_reports_))
        disconnect(c);
    height_reports_.clear();
    // Stops the spinners directly, leaving loader_visible_ as it is and sending no state_changed.
    for (ListEntry* entry : std::as_const(entries_))
        entry->loader_mc()->clean_up();

    xml_loader_.cleanUp();
    disconnect(img_ready_);
    img_loader_.cleanUp();
    waiting_for_img_ = false;

    // A pause still running would call load_next_thumbnail and start a new request after the
    // loader was cleaned up.
    thumbnail_pause_.cancel();
}
