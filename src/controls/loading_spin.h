#pragma once

#include "platform/clock.h"
#include "platform/handle.h"

#include <QObject>

// The spinning arrow shown while something loads: 5 degrees clockwise on every frame tick.
// Its view reports removed() when it leaves the display, which stops the turning.
class LoadingSpin : public QObject {
    Q_OBJECT
    Q_PROPERTY(int rotation READ rotation NOTIFY rotation_changed)
    Q_PROPERTY(bool turning READ turning NOTIFY turning_changed)

public:
    static constexpr int STEP_DEGREES = 5;

    explicit LoadingSpin(Clock& clock, QObject* parent = nullptr);

    int rotation() const { return rotation_; }
    bool turning() const { return frames_.pending(); }

    // Starts turning (again, after clean_up or removal).
    Q_INVOKABLE void init();
    // Stops turning; safe when not turning.
    Q_INVOKABLE void clean_up();
    // From the view: taken off the display (hidden or destroyed).
    Q_INVOKABLE void removed();

signals:
    void rotation_changed();
    void turning_changed();

private:
    Clock& clock_;
    Handle frames_;
    int rotation_ = 0;
};
