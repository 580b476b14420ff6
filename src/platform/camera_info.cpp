/*
 * Finds out once whether there is a camera: a cheap look at /dev first, then Qt's device list
 * through the worker task, both ending in answer().
 */
#include "platform/camera_info.h"

#include <QCameraDevice>
#include <QDir>
#include <QMediaDevices>

bool system_may_have_cameras()
{
#if defined(Q_OS_LINUX) && !defined(Q_OS_ANDROID)
    // Device nodes are neither regular files nor folders, so it takes the System filter to list
    // them.
    return !QDir(QStringLiteral("/dev")).entryList({QStringLiteral("video*")}, QDir::System).isEmpty();
#else
    return true;
#endif
}

void QtCameraInfo::ask()
{
    if (known_ || lookup_.pending())
        return;
    if (!system_may_have_cameras()) {
        QMetaObject::invokeMethod(this, [this] { answer(false); }, Qt::QueuedConnection);
        return;
    }
    lookup_.start([] { return !QMediaDevices::videoInputs().isEmpty(); }, [this](bool has) { answer(has); });
}

void QtCameraInfo::answer(bool has)
{
    // Two ask() calls made before a queued answer arrives post two answers; the second stops here.
    if (known_)
        return;
    has_ = has;
    known_ = true;
    emit changed();
}
