#pragma once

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

// Asks the system for video inputs when told to; a machine without one (a desktop, a headless
// box) has none.
class QtCameraInfo : public CameraInfo {
    Q_OBJECT
public:
    using CameraInfo::CameraInfo;
    bool has_camera() const override { return has_; }
    bool known() const override { return known_; }
    // Queries the system once; later calls do nothing.
    void ask();

private:
    bool has_ = false;
    bool known_ = false;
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
