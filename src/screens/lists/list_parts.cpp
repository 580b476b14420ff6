/*
 * Holds the state of the list's title bars, entries and holders for the view to draw. The list
 * calls the setters, which store a value and emit a change signal, in most cases only when the
 * value differs. Heights also travel the other way: the view reports through set_own_height, and
 * the list listens for own_height_changed.
 */
#include "screens/lists/list_parts.h"

#include "core/catalogue/description.h"
#include "screens/lists/list_pictures.h"

void ListTitle::set_lbl_title(const QString& text)
{
    if (text == lbl_title_)
        return;
    lbl_title_ = text;
    emit title_changed();
}

void ListTitle::show_marks(bool open)
{
    // Both marks start hidden, so both are compared: checking arrow_open_ alone would make a first
    // show_marks(false) do nothing.
    if (arrow_open_ == open && arrow_closed_ == !open)
        return;
    arrow_open_ = open;
    arrow_closed_ = !open;
    emit marks_changed();
}

ListEntry::ListEntry(Clock& clock, int index, qreal y, QSize img_size, QObject* parent)
    : QObject(parent), index_(index), y_(y), img_size_(img_size), img_holder_(this), download_btn_(this),
      loader_mc_(clock, this)
{
}

void ListEntry::set_keep_btn(QObject* mark)
{
    // As a child of the entry, the mark is deleted with it. No signal follows, so a view that has
    // already read keep_btn would not notice a later change.
    if (mark)
        mark->setParent(this);
    keep_btn_ = mark;
}

void ListEntry::set_size_texts(const QStringList& texts)
{
    if (texts == size_texts_)
        return;
    size_texts_ = texts;
    emit texts_changed();
}

void ListEntry::set_texts(const QString& lbl_1, const QString& img_url)
{
    lbl_1_ = Catalogue::safe_description(lbl_1);
    img_url_ = img_url;
    emit texts_changed();
}

void ListEntry::set_visible(bool visible)
{
    if (visible == visible_)
        return;
    visible_ = visible;
    emit state_changed();
}

void ListEntry::set_parts_visible(bool visible)
{
    if (visible == parts_visible_)
        return;
    parts_visible_ = visible;
    emit state_changed();
}

void ListEntry::set_takes_pointer(bool takes)
{
    if (takes == takes_pointer_)
        return;
    takes_pointer_ = takes;
    emit state_changed();
}

void ListEntry::show_loader(bool show)
{
    // Runs before the comparison, so hiding stops the spinner even if it was already marked
    // hidden.
    if (!show)
        loader_mc_.clean_up();
    if (show == loader_visible_)
        return;
    loader_visible_ = show;
    emit state_changed();
}

void ListEntry::set_picture(const QUrl& file, bool grey)
{
    grey_ = grey;
    // Set even for an empty file: it records that the answer came, so open_entry does not bring
    // the spinner back.
    picture_in_ = true;
    img_holder_.set_picture_url(file);
    emit picture_changed();
}

QImage ListEntry::picture() const
{
    return ListPictures::load(img_holder_.picture_url(), img_size_, grey_);
}

void ListEntry::unhook()
{
    for (const QMetaObject::Connection& c : std::as_const(actions))
        disconnect(c);
    // Emptied so that the next hook_entry starts afresh and a second unhook finds nothing to do.
    actions.clear();
}

ListHolder::ListHolder(QString kind, int index, qreal title_height, QObject* parent)
    : QObject(parent), kind_(std::move(kind)), index_(index), title_(title_height, this)
{
}

QList<QObject*> ListHolder::entry_objects() const
{
    QList<QObject*> out;
    out.reserve(entries_.size());
    for (ListEntry* e : entries_)
        out << e;
    return out;
}

void ListHolder::set_y(qreal y)
{
    // Holders above a toggled one keep their place, so they send no signal when the list is
    // stacked again.
    if (y == y_)
        return;
    y_ = y;
    emit y_changed();
}

void ListHolder::set_mode(const QString& mode)
{
    if (mode == mode_)
        return;
    mode_ = mode;
    emit mode_changed();
}

void ListHolder::set_real_height(qreal height)
{
    if (height == real_height_)
        return;
    real_height_ = height;
    emit heights_changed();
}

void ListHolder::set_info_height(qreal height)
{
    if (height == info_height_)
        return;
    info_height_ = height;
    emit heights_changed();
}

void ListHolder::set_own_height(qreal height)
{
    // Written as !(height > 0) so that NaN is refused too, since every comparison with it is
    // false. Ignoring an equal height keeps a repeated report from stacking the list again.
    if (!(height > 0) || !qIsFinite(height) || height == own_height_)
        return;
    own_height_ = height;
    emit own_height_changed();
}
