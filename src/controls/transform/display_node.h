#pragma once

#include <QList>
#include <QObject>
#include <QPointF>
#include <QString>

class NodeContainer;

// Something placed in a NodeContainer: its stacking position (z, its index there) and whether
// it is in one. A node in no container is off the screen and takes no touches.
class DisplayNode : public QObject {
    Q_OBJECT
    Q_PROPERTY(int z READ z NOTIFY z_changed)
    Q_PROPERTY(bool in_container READ in_container NOTIFY container_changed)

public:
    explicit DisplayNode(QObject* parent = nullptr) : QObject(parent) {}
    ~DisplayNode() override;

    NodeContainer* container() const { return container_; }
    bool in_container() const { return container_ != nullptr; }
    int z() const { return z_; }

    // Whether a touch at this point (in the container's coordinates) lands on the node.
    virtual bool hit(const QPointF& point) const
    {
        Q_UNUSED(point);
        return false;
    }
    // A touch-down that landed on the node.
    virtual void touch_down(const QPointF& point) { Q_UNUSED(point); }

signals:
    void z_changed();
    void container_changed();
    // The node has just been added to a container.
    void added();

private:
    friend class NodeContainer;
    NodeContainer* container_ = nullptr;
    int z_ = -1;
};

// An ordered set of nodes, bottom to top: the photo area's stickers and the transform
// manager's frame. Besides the stacking it hit-tests touches and passes on the two-finger
// gestures made over it. It does not own its nodes.
class NodeContainer : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString name READ name CONSTANT)
    Q_PROPERTY(QList<QObject*> nodes READ node_objects NOTIFY children_changed)

public:
    explicit NodeContainer(const QString& name, QObject* parent = nullptr);
    ~NodeContainer() override;

    QString name() const { return objectName(); }
    const QList<DisplayNode*>& children() const { return children_; }
    QList<QObject*> node_objects() const;
    int num_children() const { return int(children_.size()); }
    int child_index(const DisplayNode* node) const { return int(children_.indexOf(const_cast<DisplayNode*>(node))); }

    // Adds on top, or at index (clamped); a node already here moves, one in another container
    // leaves it first.
    void add_child(DisplayNode* node);
    void add_child_at(DisplayNode* node, int index);
    void remove_child(DisplayNode* node);
    void remove_all();

    // The topmost node that a touch at the point lands on, or nullptr.
    DisplayNode* node_at(const QPointF& point) const;
    // Delivers a touch-down to the topmost node under it; false when it landed on none.
    bool touch_down(const QPointF& point);
    // The name of what a touch at the point lands on: that node's objectName, else this
    // container's name.
    QString target_name_at(const QPointF& point) const;

    // Two-finger gestures over the container: scale factors, or a turn in degrees, since the
    // previous gesture event.
    void zoom_gesture(qreal scale_x, qreal scale_y) { emit gesture_zoom(scale_x, scale_y); }
    void rotate_gesture(qreal degrees) { emit gesture_rotate(degrees); }

signals:
    void children_changed();
    void gesture_zoom(qreal scale_x, qreal scale_y);
    void gesture_rotate(qreal degrees);

private:
    friend class DisplayNode;
    void restack();
    void detach(DisplayNode* node);
    // A node being destroyed: dropped without telling it.
    void forget(DisplayNode* node);

    QList<DisplayNode*> children_;
};

// A plain placed element with a position and a visibility: the bin.
class PlacedClip : public QObject {
    Q_OBJECT
    Q_PROPERTY(qreal x READ x NOTIFY changed)
    Q_PROPERTY(qreal y READ y NOTIFY changed)
    Q_PROPERTY(bool visible READ visible NOTIFY changed)
    Q_PROPERTY(bool mouse_enabled READ mouse_enabled NOTIFY changed)

public:
    explicit PlacedClip(QObject* parent = nullptr) : QObject(parent) {}

    qreal x() const { return x_; }
    qreal y() const { return y_; }
    bool visible() const { return visible_; }
    bool mouse_enabled() const { return mouse_enabled_; }
    void set_position(qreal x, qreal y);
    void set_visible(bool visible);
    void set_mouse_enabled(bool on);

signals:
    void changed();

private:
    qreal x_ = 0;
    qreal y_ = 0;
    bool visible_ = true;
    bool mouse_enabled_ = true;
};
