#pragma once

#include <QObject>
#include <QPointF>
#include <QString>

// The whole screen's pointer, for listeners that follow it anywhere: moves, releases with the
// name of what the release landed on, and where the pointer is (present false once a finger
// has lifted or the mouse has left). Points are in the photo area's coordinates.
class PointerStage : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    void move(const QPointF& point)
    {
        emit pointer_moved(point);
        emit pointer_at(point, true);
    }
    void release(const QPointF& point, const QString& target, bool still_present)
    {
        emit pointer_released(point, target);
        emit pointer_at(point, still_present);
    }
    void hover(const QPointF& point, bool present) { emit pointer_at(point, present); }

signals:
    void pointer_moved(QPointF point);
    void pointer_released(QPointF point, QString target);
    void pointer_at(QPointF point, bool present);
};
