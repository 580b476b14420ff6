#pragma once

#include "platform/camera/camera.h"

#include <QCameraDevice>
#include <QPointer>

class QCamera;
class QMediaCaptureSession;
class QVideoFrame;
class QVideoSink;

// A camera of the system, on Qt Multimedia: a QCamera in a capture session whose frames go to
// a video sink and come out as pictures.
class QtCamera : public Camera {
    Q_OBJECT
public:
    explicit QtCamera(const QCameraDevice& device, QObject* parent = nullptr);
    ~QtCamera() override;

    void set_mode(QSize size, qreal fps, bool favor_area) override;
    CameraMode mode() const override { return mode_; }

    static QList<NativeMode> native_modes(const QCameraDevice& device);

protected:
    void start() override;
    void stop() override;

private:
    void on_frame(const QVideoFrame& frame);

    QCameraDevice device_;
    CameraMode mode_;
    QCamera* camera_;
    QMediaCaptureSession* session_;
    QVideoSink* sink_;
};

// The system's cameras. Where the system reports none (a desktop without a camera) the layer
// is unsupported, unless told that the device has one. A desktop knows nothing of how it is
// held: the orientation is a setting, upright unless set.
class QtCameras : public Cameras {
public:
    explicit QtCameras(bool forced_supported = false) : forced_(forced_supported) {}

    bool is_supported() const override;
    QStringList names() const override;
    std::unique_ptr<Camera> get_camera() override;
    using Cameras::get_camera;
    qreal display_frame_rate() const override;
    DeviceOrientation orientation() const override { return orientation_; }
    void set_orientation(DeviceOrientation orientation) { orientation_ = orientation; }

protected:
    std::unique_ptr<Camera> make_camera(int position) override;

private:
    bool forced_;
    DeviceOrientation orientation_ = DeviceOrientation::Upright;
};
