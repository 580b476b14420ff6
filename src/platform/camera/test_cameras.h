#pragma once

#include "platform/camera/camera.h"
#include "platform/camera/test_scene.h"
#include "platform/handle.h"

#include <QPointer>

class Clock;

// A camera of our own: while running it draws the test scene from the app clock, one frame per
// period of its frame rate. It offers the native modes of a small phone camera.
class TestCamera : public Camera {
    Q_OBJECT
public:
    static const QList<NativeMode>& native_modes();

    TestCamera(QString name, int scene, Clock& clock, QObject* parent = nullptr);
    ~TestCamera() override;

    void set_mode(QSize size, qreal fps, bool favor_area) override;
    CameraMode mode() const override { return mode_; }
    int frame_ms() const;

protected:
    void start() override;
    void stop() override;

private:
    void shoot();

    Clock& clock_;
    TestScene scene_;
    CameraMode mode_;
    Handle ticks_;
};

// The test cameras: any number of them (two by default: the front camera sees a child, the
// back camera Pib in the garden), on the app clock, with a settable device orientation.
class TestCameras : public Cameras {
public:
    static constexpr qreal DISPLAY_FPS = 60;

    explicit TestCameras(Clock& clock, int count = 2);

    bool is_supported() const override { return count_ > 0; }
    QStringList names() const override;
    std::unique_ptr<Camera> get_camera() override;
    using Cameras::get_camera;
    qreal display_frame_rate() const override { return DISPLAY_FPS; }
    DeviceOrientation orientation() const override { return orientation_; }
    void set_orientation(DeviceOrientation orientation) { orientation_ = orientation; }

    // Cameras made so far that are still alive, for tests.
    QList<TestCamera*> made() const;

protected:
    std::unique_ptr<Camera> make_camera(int position) override;

private:
    Clock& clock_;
    int count_;
    DeviceOrientation orientation_ = DeviceOrientation::Upright;
    QList<QPointer<TestCamera>> made_;
};
