/*
 * Creates, refreshes or deletes the scene graph node for a picture, uploading a texture only when
 * the picture's cache key differs from shown_key.
 */
#include "platform/picture_node.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QSGImageNode>

QSGImageNode* picture_node(QQuickItem& item, QSGNode* old, const QImage& picture, qint64& shown_key)
{
    QQuickWindow* window = item.window();
    if (picture.isNull() || item.width() <= 0 || item.height() <= 0 || !window) {
        delete old;
        shown_key = 0;
        return nullptr;
    }
    auto* node = static_cast<QSGImageNode*>(old);
    if (!node) {
        node = window->createImageNode();
        node->setOwnsTexture(true);
        node->setFiltering(QSGTexture::Linear);
        // A new node has no texture yet, so the key is cleared to force the upload below, even
        // when the caller still holds the key of an earlier node.
        shown_key = 0;
    }
    if (shown_key != picture.cacheKey()) {
        // Swapped by hand, so the old texture is freed exactly once whatever the node does.
        QSGTexture* old_texture = node->texture();
        node->setOwnsTexture(false);
        node->setTexture(window->createTextureFromImage(picture));
        node->setOwnsTexture(true);
        delete old_texture;
        shown_key = picture.cacheKey();
    }
    return node;
}
