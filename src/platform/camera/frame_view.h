#pragma once

#include <QImage>
#include <QQuickItem>
#include <QVariant>

// Draws a picture over the whole item, filled (the picture's centre cut to the item's aspect)
// and smoothly scaled: the camera's live frames, the photo, the stickers.
class FrameView : public QQuickItem {
    Q_OBJECT
    // A QImage; anything else (undefined, null) shows nothing.
    Q_PROPERTY(QVariant picture READ picture_value WRITE set_picture_value NOTIFY picture_changed)

public:
    explicit FrameView(QQuickItem* parent = nullptr);

    const QImage& picture() const { return picture_; }
    void set_picture(const QImage& picture);
    QVariant picture_value() const { return QVariant(picture_); }
    void set_picture_value(const QVariant& value) { set_picture(value.value<QImage>()); }

    // Makes FrameView known to QML as "import PibPictures 1.0"; once per process.
    static void register_type();

signals:
    void picture_changed();

protected:
    QSGNode* updatePaintNode(QSGNode* old, UpdatePaintNodeData*) override;

private:
    QImage picture_;
    qint64 shown_key_ = 0;
};
