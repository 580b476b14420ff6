/*
 * Hands a QImage to the scene graph: the setter stores it and asks for a repaint, and the paint
 * hook turns it into an image node cropped to the item.
 */
#include "platform/camera/frame_view.h"

#include "platform/camera/camera_surface.h"
#include "platform/picture_node.h"

#include <QSGImageNode>
#include <QtQml>

FrameView::FrameView(QQuickItem* parent) : QQuickItem(parent)
{
    setFlag(ItemHasContents, true);
}

void FrameView::set_picture(const QImage& picture)
{
    // Copies of one QImage share a cache key, so setting the same picture again neither notifies
    // nor repaints.
    if (picture.cacheKey() == picture_.cacheKey())
        return;
    picture_ = picture;
    emit picture_changed();
    update();
}

void FrameView::register_type()
{
    static const bool once = [] {
        qmlRegisterType<FrameView>("PibPictures", 1, 0, "FrameView");
        return true;
    }();
    Q_UNUSED(once);
}

QSGNode* FrameView::updatePaintNode(QSGNode* old, UpdatePaintNodeData*)
{
    QSGImageNode* node = picture_node(*this, old, picture_, shown_key_);
    if (!node)
        return nullptr;
    node->setRect(boundingRect());
    node->setSourceRect(fill_source(picture_.size(), size()));
    return node;
}
