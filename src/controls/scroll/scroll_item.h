#pragma once

#include <QObject>
#include <QRectF>
#include <QString>

// The content that an IOSScrollArea scrolls: a rectangle in the coordinates of the layout that
// holds both. Its owner sets the size (the list's stacked height); the area moves it; the view
// binds the drawn content to it.
class ScrollItem : public QObject {
    Q_OBJECT
    Q_PROPERTY(qreal x READ x WRITE set_x NOTIFY x_changed)
    Q_PROPERTY(qreal y READ y WRITE set_y NOTIFY y_changed)
    Q_PROPERTY(qreal width READ width WRITE set_width NOTIFY width_changed)
    Q_PROPERTY(qreal height READ height WRITE set_height NOTIFY height_changed)

public:
    explicit ScrollItem(QObject* parent = nullptr) : QObject(parent) {}
    ScrollItem(const QString& name, const QRectF& geometry, QObject* parent = nullptr);

    qreal x() const { return x_; }
    qreal y() const { return y_; }
    qreal width() const { return width_; }
    qreal height() const { return height_; }
    void set_x(qreal x);
    void set_y(qreal y);
    void set_width(qreal width);
    void set_height(qreal height);

signals:
    void x_changed();
    void y_changed();
    void width_changed();
    void height_changed();

private:
    qreal x_ = 0;
    qreal y_ = 0;
    qreal width_ = 0;
    qreal height_ = 0;
};
