/*
 * Keeps a small set of delegate items matched to the model objects that lie in the window. The
 * setters store a value, emit its signal and call refresh(), which repeats refresh_once() until no
 * further pass is asked for. A pass finds the visible index range by binary search, leaves
 * delegates still in range where they are, and fills the gaps through take(), which prefers a
 * hidden delegate from kept_ to a new one. The slots in shown_items_ mean something only together
 * with first_ and the current model, so both are emptied before the model, delegate or parent
 * changes.
 */
#include "controls/scroll/windowed_repeater.h"

#include <QQmlContext>
#include <QQmlEngine>
#include <QtQml>
#include <algorithm>

WindowedRepeater::WindowedRepeater(QQuickItem* parent) : QQuickItem(parent) {}

WindowedRepeater::~WindowedRepeater() = default;

void WindowedRepeater::register_type()
{
    static const bool once = [] {
        qmlRegisterType<WindowedRepeater>("PibControls", 1, 0, "WindowedRepeater");
        return true;
    }();
    Q_UNUSED(once);
}

void WindowedRepeater::set_model(const QList<QObject*>& model)
{
    if (model == model_)
        return;
    // Must come before the swap: refresh_once() leaves a delegate in place when its index is still
    // in range, so one carried over would go on showing the old model's object.
    release_all();
    for (QObject* object : std::as_const(model_))
        if (object)
            disconnect(object, &QObject::destroyed, this, &WindowedRepeater::drop_model);
    model_ = model;
    // A view can outlive its model by a moment (its objects go first): nothing is read then.
    for (QObject* object : std::as_const(model_))
        if (object)
            connect(object, &QObject::destroyed, this, &WindowedRepeater::drop_model);
    read_properties();
    emit model_changed();
    refresh();
}

// Runs while an object is being destroyed, so no model object is read. The other objects are
// disconnected so that their own destruction does not bring the call again. No refresh() is
// needed, since release_all() has already hidden the delegates.
void WindowedRepeater::drop_model()
{
    release_all();
    for (QObject* object : std::as_const(model_))
        if (object && object != sender())
            disconnect(object, &QObject::destroyed, this, &WindowedRepeater::drop_model);
    model_.clear();
    read_properties();
    emit model_changed();
}

void WindowedRepeater::set_delegate(QQmlComponent* delegate)
{
    if (delegate == delegate_)
        return;
    // Delegates of another component cannot show this one's objects.
    release_all();
    // release_all() has just moved the shown delegates into kept_, so this deletes both those and
    // the ones already waiting.
    qDeleteAll(kept_);
    kept_.clear();
    delegate_ = delegate;
    emit delegate_changed();
    refresh();
}

void WindowedRepeater::set_window_top(qreal top)
{
    if (top == window_top_)
        return;
    window_top_ = top;
    emit window_changed();
    refresh();
}

void WindowedRepeater::set_window_height(qreal height)
{
    if (height == window_height_)
        return;
    window_height_ = height;
    emit window_changed();
    refresh();
}

void WindowedRepeater::set_height_property(const QString& name)
{
    if (name == height_property_)
        return;
    height_property_ = name;
    // The property handle is looked up again before the signal and the refresh, as both can lead
    // to spans being read through it.
    read_properties();
    emit spans_changed();
    refresh();
}

void WindowedRepeater::set_item_height(qreal height)
{
    if (height == item_height_)
        return;
    item_height_ = height;
    emit spans_changed();
    refresh();
}

void WindowedRepeater::set_reach(qreal reach)
{
    if (reach == reach_)
        return;
    reach_ = reach;
    emit spans_changed();
    refresh();
}

void WindowedRepeater::set_shown_property(const QString& name)
{
    if (name == shown_property_)
        return;
    shown_property_ = name;
    read_properties();
    emit spans_changed();
    refresh();
}

void WindowedRepeater::set_layout(const QVariant& layout)
{
    // There is no equality test, because the value serves only as a trigger: assigning the same
    // one again still makes the spans be read afresh.
    layout_ = layout;
    emit layout_changed();
    refresh();
}

int WindowedRepeater::count() const
{
    // Slots of objects that are not shown hold nullptr and are left out of the count.
    return int(std::count_if(shown_items_.begin(), shown_items_.end(), [](QQuickItem* item) { return item; }));
}

QQuickItem* WindowedRepeater::itemAt(int index) const
{
    // With first_ at 10, index 12 is slot 2, while index 9 gives -1 and so nullptr.
    const qsizetype k = qsizetype(index) - first_;
    return k >= 0 && k < qsizetype(shown_items_.size()) ? shown_items_[size_t(k)] : nullptr;
}

void WindowedRepeater::componentComplete()
{
    QQuickItem::componentComplete();
    // refresh() does nothing until the component is complete, so the properties set during
    // creation lead to a single pass here.
    refresh();
}

void WindowedRepeater::itemChange(ItemChange change, const ItemChangeData& value)
{
    QQuickItem::itemChange(change, value);
    if (change == ItemParentHasChanged) {
        release_all();
        refresh();
    }
}

void WindowedRepeater::read_properties()
{
    // The first object's class stands for the whole list. A name that is empty or unknown yields
    // an invalid property: end_of() then uses item_height_, shown() answers true, and an invalid
    // `y` makes refresh_once() show nothing.
    meta_ = model_.isEmpty() || !model_.first() ? nullptr : model_.first()->metaObject();
    auto find = [this](const QString& name) {
        return meta_ && !name.isEmpty() ? meta_->property(meta_->indexOfProperty(name.toLatin1().constData()))
                                        : QMetaProperty();
    };
    top_ = find(QStringLiteral("y"));
    height_ = find(height_property_);
    shown_ = find(shown_property_);
}

qreal WindowedRepeater::top_of(int i) const
{
    return top_.read(model_.at(i)).toReal();
}

qreal WindowedRepeater::end_of(int i) const
{
    // An object at y 100 with height 40 and a reach of 10 ends at 150.
    const qreal height = height_.isValid() ? height_.read(model_.at(i)).toReal() : item_height_;
    return top_of(i) + height + reach_;
}

bool WindowedRepeater::shown(int i) const
{
    return !shown_.isValid() || shown_.read(model_.at(i)).toBool();
}

void WindowedRepeater::release_all()
{
    const bool any = count() > 0;
    for (QQuickItem* item : shown_items_) {
        if (item) {
            item->setVisible(false);
            kept_.push_back(item);
        }
    }
    shown_items_.clear();
    first_ = 0;
    if (any)
        emit count_changed();
}

QQuickItem* WindowedRepeater::take(QObject* object)
{
    if (!kept_.empty()) {
        QQuickItem* item = kept_.back();
        kept_.pop_back();
        // The new object first, then shown: what reacts to being shown sees its own object.
        item->setProperty("modelData", QVariant::fromValue(object));
        item->setVisible(true);
        return item;
    }
    // The context the component was declared in lets the delegate resolve the ids and names around
    // its declaration; the repeater's own context is the fallback.
    QQmlContext* context = delegate_->creationContext() ? delegate_->creationContext() : qmlContext(this);
    // Creation is split in two so that modelData and the parents are set before completeCreate()
    // finishes the bindings and runs the completion handlers.
    QObject* made = delegate_->beginCreate(context);
    auto* item = qobject_cast<QQuickItem*>(made);
    if (!item) {
        if (made) {
            // A creation that was begun has to be completed even for an object of the wrong kind,
            // before it is deleted.
            delegate_->completeCreate();
            delete made;
        }
        qWarning().noquote() << "WindowedRepeater: the delegate makes no item:" << delegate_->errorString();
        return nullptr;
    }
    delegate_->setInitialProperties(item, {{QStringLiteral("modelData"), QVariant::fromValue(object)}});
    // C++ ownership keeps the QML garbage collector from deleting the item. The QObject parent,
    // this repeater, deletes it in the end, while the visual parent is the repeater's own parent
    // item.
    QQmlEngine::setObjectOwnership(item, QQmlEngine::CppOwnership);
    item->setParent(this);
    item->setParentItem(parentItem());
    delegate_->completeCreate();
    ++made_;
    return item;
}

void WindowedRepeater::refresh()
{
    if (refreshing_) {
        // A delegate being made or shown restacked the list: go round again once this is done.
        again_ = true;
        return;
    }
    if (!isComponentComplete())
        return;
    refreshing_ = true;
    // A nested call only sets again_, so the slots are never rebuilt in the middle of a pass; the
    // loop then picks up whatever changed.
    do {
        again_ = false;
        refresh_once();
    } while (again_);
    refreshing_ = false;
}

void WindowedRepeater::refresh_once()
{
    const int before = count();
    const int made_before = made_;
    QQuickItem* parent = parentItem();
    if (!parent || !delegate_ || !meta_ || !top_.isValid()) {
        release_all();
        return;
    }
    const int n = int(model_.size());
    const qreal top = window_top_;
    const qreal bottom = window_top_ + window_height_;
    // The first span that ends below the window's top, and the first that starts at or past its bottom.
    int a = 0;
    // Relies on the span ends never decreasing. For spans 0-50, 50-100 and 100-150 and a window
    // from 60 to 120, a becomes 1 and the next search gives b as 3, so objects 1 and 2 are in
    // range.
    for (int hi = n; a < hi;) {
        const int mid = (a + hi) / 2;
        if (end_of(mid) > top)
            hi = mid;
        else
            a = mid + 1;
    }
    // Starting at a keeps b from falling below it, so the size b - a cannot be negative.
    int b = a;
    for (int hi = n; b < hi;) {
        const int mid = (b + hi) / 2;
        if (top_of(mid) < bottom)
            b = mid + 1;
        else
            hi = mid;
    }

    std::vector<QQuickItem*> next(size_t(b - a), nullptr);
    // Delegates that leave the range go to kept_ before take() is called, so this same pass can
    // reuse them for the objects coming in.
    for (size_t k = 0; k < shown_items_.size(); ++k) {
        QQuickItem* item = shown_items_[k];
        if (!item)
            continue;
        const int i = first_ + int(k);
        if (i >= a && i < b && shown(i)) {
            next[size_t(i - a)] = item;
        } else {
            item->setVisible(false);
            kept_.push_back(item);
        }
    }
    shown_items_.clear();
    for (int i = a; i < b; ++i)
        if (!next[size_t(i - a)] && shown(i))
            next[size_t(i - a)] = take(model_.at(i));
    first_ = a;
    shown_items_ = std::move(next);

    // Model order is tree order: drawn over each other as the list is stacked, found in order.
    QQuickItem* previous = this;
    // stackAfter() works only between siblings, hence the parent checks. The chain starts at the
    // repeater, so the delegates sit directly after it in the parent.
    for (QQuickItem* item : shown_items_) {
        if (!item)
            continue;
        if (item->parentItem() == parent && previous->parentItem() == parent)
            item->stackAfter(previous);
        previous = item;
    }
    // One object leaving as another enters reuses the delegate: neither number changes and nothing
    // is emitted.
    if (count() != before || made_ != made_before)
        emit count_changed();
}
