/*
 * Asks Qt once for video inputs and stores the answer before signalling it.
 */
#include "platform/camera_info.h"

#include <QCameraDevice>
#include <QMediaDevices>

void QtCameraInfo::ask()
{
    if (known_)
        return;
    has_ = !QMediaDevices::videoInputs().isEmpty();
    known_ = true;
    emit changed();
}
