#pragma once

#include "platform/worker.h"

#include <QObject>

// Whether the device has a camera the photo booth can use. The answer may come late (asking
// the system is slow, so it is kept off the start-up path): until then has_camera() is false,
// and changed() announces the answer.
class CameraInfo : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    virtual bool has_camera() const = 0;
    virtual bool known() const = 0;

signals:
    void changed();
};

// Whether the system can have a camera at all, told without starting the media framework: on
// Linux a camera is a video device node (/dev/video*), so a machine with none has none.
bool system_may_have_cameras();

// Asks the system for video inputs when told to; a machine without one (a desktop, a headless
// box) has none. The list is read on a worker (starting the media framework takes tens of
// milliseconds), and not at all where system_may_have_cameras() says no.
class QtCameraInfo : public CameraInfo {
    Q_OBJECT
public:
    using CameraInfo::CameraInfo;
    bool has_camera() const override { return has_; }
    bool known() const override { return known_; }
    // Queries the system once; later calls do nothing. The answer comes from the event loop.
    void ask();

private:
    void answer(bool has);

    bool has_ = false;
    bool known_ = false;
    WorkerTask<bool> lookup_;
};

// A fixed answer: tests, and the camera setting when it forces yes or no.
class FixedCameraInfo : public CameraInfo {
    Q_OBJECT
public:
    explicit FixedCameraInfo(bool has, QObject* parent = nullptr) : CameraInfo(parent), has_(has) {}
    bool has_camera() const override { return has_; }
    bool known() const override { return true; }

private:
    bool has_;
};

// An answer the test gives when it likes.
class LateCameraInfo : public CameraInfo {
    Q_OBJECT
public:
    using CameraInfo::CameraInfo;
    bool has_camera() const override { return has_; }
    bool known() const override { return known_; }
    void answer(bool has)
    {
        has_ = has;
        known_ = true;
        emit changed();
    }

private:
    bool has_ = false;
    bool known_ = false;
};
