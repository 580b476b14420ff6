#include "platform/camera_info.h"

#include <QCameraDevice>
#include <QMediaDevices>

bool QtCameraInfo::has_camera() const
{
    return !QMediaDevices::videoInputs().isEmpty();
}
