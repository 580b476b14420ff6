/*
 * Advances the angle by one step per frame callback while the handle is pending, wrapping from 355
 * to 0. Stopping keeps the angle, so init() resumes from there.
 */
#include "controls/loading_spin.h"

LoadingSpin::LoadingSpin(Clock& clock, QObject* parent) : QObject(parent), clock_(clock) {}

void LoadingSpin::init()
{
    if (turning())
        return;
    frames_ = clock_.on_frame([this](qint64) {
        rotation_ = (rotation_ + STEP_DEGREES) % 360;
        emit rotation_changed();
    });
    emit turning_changed();
}

void LoadingSpin::clean_up()
{
    if (!turning())
        return;
    frames_.cancel();
    emit turning_changed();
}

void LoadingSpin::removed()
{
    clean_up();
}
