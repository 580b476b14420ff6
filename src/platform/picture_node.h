#pragma once

#include <QImage>

class QQuickItem;
class QSGImageNode;
class QSGNode;

// For an item's updatePaintNode: the image node showing `picture`, made on first use, its texture
// replaced when the picture changes; `shown_key` (the caller's, 0 at first) is the cache key of
// the picture the node shows. With nothing to show (no picture, no size, no window) the old node
// is deleted and the result is nullptr. The caller sets the node's rectangles.
QSGImageNode* picture_node(QQuickItem& item, QSGNode* old, const QImage& picture, qint64& shown_key);
