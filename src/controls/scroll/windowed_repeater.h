#pragma once

#include <QList>
#include <QMetaProperty>
#include <QObject>
#include <QPointer>
#include <QQmlComponent>
#include <QQuickItem>
#include <QString>
#include <QVariant>
#include <vector>

// A repeater that makes delegates only for the model objects that reach into a window of its
// parent item, and keeps a delegate whose object leaves it for the next object that comes in:
// what it costs follows what is on screen, not the length of the model.
//
// The model is a list of objects stacked down the parent, in order: object i spans from its
// `y` to `y` + height + reach, where the height is the object's heightProperty (or itemHeight
// when that is empty), and no span ends past the next one's end. An object whose shownProperty
// reads false has no delegate. The delegates are items of the parent, in model order, each
// with its object in `modelData`; they place themselves. A delegate that is kept is hidden,
// and shown again once it has its new object.
//
// The repeater reads the spans again whenever the window or `layout` changes: bind `layout` to
// whatever signals a new stacking.
class WindowedRepeater : public QQuickItem {
    Q_OBJECT
    Q_PROPERTY(QList<QObject*> model READ model WRITE set_model NOTIFY model_changed)
    Q_PROPERTY(QQmlComponent* delegate READ delegate WRITE set_delegate NOTIFY delegate_changed)
    // The window, in the parent item's coordinates.
    Q_PROPERTY(qreal windowTop READ window_top WRITE set_window_top NOTIFY window_changed)
    Q_PROPERTY(qreal windowHeight READ window_height WRITE set_window_height NOTIFY window_changed)
    Q_PROPERTY(QString heightProperty READ height_property WRITE set_height_property NOTIFY spans_changed)
    Q_PROPERTY(qreal itemHeight READ item_height WRITE set_item_height NOTIFY spans_changed)
    Q_PROPERTY(qreal reach READ reach WRITE set_reach NOTIFY spans_changed)
    Q_PROPERTY(QString shownProperty READ shown_property WRITE set_shown_property NOTIFY spans_changed)
    Q_PROPERTY(QVariant layout READ layout WRITE set_layout NOTIFY layout_changed)
    // Delegates showing an object now; delegates made since the repeater was.
    Q_PROPERTY(int count READ count NOTIFY count_changed)
    Q_PROPERTY(int made READ made NOTIFY count_changed)

public:
    explicit WindowedRepeater(QQuickItem* parent = nullptr);
    ~WindowedRepeater() override;

    // Makes the type known to QML as PibControls.WindowedRepeater (once).
    static void register_type();

    const QList<QObject*>& model() const { return model_; }
    void set_model(const QList<QObject*>& model);
    QQmlComponent* delegate() const { return delegate_; }
    void set_delegate(QQmlComponent* delegate);
    qreal window_top() const { return window_top_; }
    void set_window_top(qreal top);
    qreal window_height() const { return window_height_; }
    void set_window_height(qreal height);
    const QString& height_property() const { return height_property_; }
    void set_height_property(const QString& name);
    qreal item_height() const { return item_height_; }
    void set_item_height(qreal height);
    qreal reach() const { return reach_; }
    void set_reach(qreal reach);
    const QString& shown_property() const { return shown_property_; }
    void set_shown_property(const QString& name);
    const QVariant& layout() const { return layout_; }
    void set_layout(const QVariant& layout);
    int count() const;
    int made() const { return made_; }

    // The delegate showing model object `index`, or nullptr.
    Q_INVOKABLE QQuickItem* itemAt(int index) const;

signals:
    void model_changed();
    void delegate_changed();
    void window_changed();
    void spans_changed();
    void layout_changed();
    void count_changed();

protected:
    void componentComplete() override;
    void itemChange(ItemChange change, const ItemChangeData& value) override;

private:
    qreal top_of(int i) const;
    qreal end_of(int i) const;
    bool shown(int i) const;
    void read_properties();
    // One of the model's objects went: the whole model is dropped.
    void drop_model();
    // Hides every delegate and keeps it for reuse.
    void release_all();
    void refresh();
    void refresh_once();
    // A kept delegate given the object, or a new one.
    QQuickItem* take(QObject* object);

    QList<QObject*> model_;
    QPointer<QQmlComponent> delegate_;
    qreal window_top_ = 0;
    qreal window_height_ = 0;
    QString height_property_;
    qreal item_height_ = 0;
    qreal reach_ = 0;
    QString shown_property_;
    QVariant layout_;
    // The properties read from the model's objects (all of one class).
    const QMetaObject* meta_ = nullptr;
    QMetaProperty top_;
    QMetaProperty height_;
    QMetaProperty shown_;
    // shown_items_[i - first_] shows model object i (nullptr: not shown).
    int first_ = 0;
    std::vector<QQuickItem*> shown_items_;
    std::vector<QQuickItem*> kept_;
    int made_ = 0;
    bool refreshing_ = false;
    bool again_ = false;
};
