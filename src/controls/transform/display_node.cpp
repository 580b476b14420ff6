/*
 * Keeps an ordered list of nodes in which each node's z equals its list index, and a back pointer
 * from each node to its container. Adding, moving and removing edit the list first and then go
 * through restack, which renumbers the nodes and announces the new order. Hit tests read the same
 * list from the top down.
 */
#include "controls/transform/display_node.h"

#include <algorithm>

DisplayNode::~DisplayNode()
{
    if (container_)
        container_->forget(this);
}

NodeContainer::NodeContainer(const QString& name, QObject* parent) : QObject(parent)
{
    setObjectName(name);
}

NodeContainer::~NodeContainer()
{
    // Nodes outlive the container, so their back pointers are cleared; otherwise a node's
    // destructor would call forget on a dead object.
    for (DisplayNode* node : std::as_const(children_))
        node->container_ = nullptr;
}

QList<QObject*> NodeContainer::node_objects() const
{
    QList<QObject*> list;
    for (DisplayNode* node : children_)
        list << node;
    return list;
}

void NodeContainer::detach(DisplayNode* node)
{
    if (node->container_ && node->container_ != this)
        node->container_->remove_child(node);
}

void NodeContainer::add_child(DisplayNode* node)
{
    add_child_at(node, int(children_.size()));
}

void NodeContainer::add_child_at(DisplayNode* node, int index)
{
    if (!node)
        return;
    detach(node);
    const bool was_here = children_.removeOne(node);
    // The index counts places in the list without the node: with A, B, C, moving A to 2 gives B,
    // C, A. Clamping also covers add_child, whose size was taken before the removal.
    children_.insert(std::clamp(index, 0, int(children_.size())), node);
    node->container_ = this;
    restack();
    if (!was_here) {
        emit node->container_changed();
        emit node->added();
    }
}

void NodeContainer::remove_child(DisplayNode* node)
{
    if (!node || !children_.removeOne(node))
        return;
    node->container_ = nullptr;
    node->z_ = -1;
    restack();
    emit node->container_changed();
    emit node->z_changed();
}

// Called from the node's destructor, so it signals only through the nodes that remain.
void NodeContainer::forget(DisplayNode* node)
{
    if (children_.removeOne(node))
        restack();
}

void NodeContainer::remove_all()
{
    // Taking the last node first leaves every other z unchanged.
    while (!children_.isEmpty())
        remove_child(children_.last());
}

void NodeContainer::restack()
{
    for (int i = 0; i < children_.size(); ++i) {
        DisplayNode* node = children_[i];
        if (node->z_ != i) {
            node->z_ = i;
            emit node->z_changed();
        }
    }
    emit children_changed();
}

DisplayNode* NodeContainer::node_at(const QPointF& point) const
{
    for (auto it = children_.crbegin(); it != children_.crend(); ++it)
        if ((*it)->hit(point))
            return *it;
    return nullptr;
}

bool NodeContainer::touch_down(const QPointF& point)
{
    DisplayNode* node = node_at(point);
    if (node)
        node->touch_down(point);
    return node != nullptr;
}

QString NodeContainer::target_name_at(const QPointF& point) const
{
    const DisplayNode* node = node_at(point);
    return node ? node->objectName() : name();
}

void PlacedClip::set_position(qreal x, qreal y)
{
    if (x == x_ && y == y_)
        return;
    x_ = x;
    y_ = y;
    emit changed();
}

void PlacedClip::set_visible(bool visible)
{
    if (visible == visible_)
        return;
    visible_ = visible;
    emit changed();
}

void PlacedClip::set_mouse_enabled(bool on)
{
    if (on == mouse_enabled_)
        return;
    mouse_enabled_ = on;
    emit changed();
}
