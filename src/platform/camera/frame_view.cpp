#include "platform/camera/frame_view.h"

#include "platform/camera/camera_surface.h"

#include <QQuickWindow>
#include <QSGImageNode>
#include <QtQml>

FrameView::FrameView(QQuickItem* parent) : QQuickItem(parent)
{
    setFlag(ItemHasContents, true);
}

void FrameView::set_picture(const QImage& picture)
{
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
    if (picture_.isNull() || width() <= 0 || height() <= 0 || !window()) {
        delete old;
        shown_key_ = 0;
        return nullptr;
    }
    auto* node = static_cast<QSGImageNode*>(old);
    if (!node) {
        node = window()->createImageNode();
        node->setOwnsTexture(true);
        node->setFiltering(QSGTexture::Linear);
        shown_key_ = 0;
    }
    if (shown_key_ != picture_.cacheKey()) {
        // Swapped by hand, so the old texture is freed exactly once whatever the node does.
        QSGTexture* old_texture = node->texture();
        node->setOwnsTexture(false);
        node->setTexture(window()->createTextureFromImage(picture_));
        node->setOwnsTexture(true);
        delete old_texture;
        shown_key_ = picture_.cacheKey();
    }
    node->setRect(boundingRect());
    node->setSourceRect(fill_source(picture_.size(), size()));
    return node;
}
