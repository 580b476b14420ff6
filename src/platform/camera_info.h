#pragma once

// Whether the device has a camera the photo booth can use.
class CameraInfo {
public:
    virtual ~CameraInfo() = default;
    virtual bool has_camera() const = 0;
};

// Asks the system for video inputs; a machine without one (a desktop, a headless box) has none.
class QtCameraInfo : public CameraInfo {
public:
    bool has_camera() const override;
};

// A fixed answer: tests, and the camera setting when it forces yes or no.
class FixedCameraInfo : public CameraInfo {
public:
    explicit FixedCameraInfo(bool has) : has_(has) {}
    bool has_camera() const override { return has_; }

private:
    bool has_;
};
