#pragma once

#include <QImage>
#include <QList>
#include <QObject>
#include <QSize>
#include <QString>
#include <QStringList>
#include <memory>

// The device's physical orientation.
enum class DeviceOrientation { Upright, RotatedLeft, RotatedRight, UpsideDown, Unknown };

QString orientation_name(DeviceOrientation orientation);
// "upright", "left", "right", "upside-down" or "unknown"; false for any other text.
bool parse_orientation(const QString& text, DeviceOrientation* out);

// A capture mode: picture size and frame rate.
struct CameraMode {
    QSize size;
    qreal fps = 0;
    bool operator==(const CameraMode&) const = default;
};

// A mode a camera offers natively: one size over a range of frame rates.
struct NativeMode {
    QSize size;
    qreal min_fps = 0;
    qreal max_fps = 0;
};

// The native mode nearest to the request. With favor_area the size decides first (the smallest
// |dw| + |dh|, then the nearest area) and the rate only among equal sizes; without it the rate
// decides first. Returns the index into modes, -1 when there are none.
int choose_mode(const QList<NativeMode>& modes, const CameraMode& request, bool favor_area);
// The mode actually used for a native mode and a requested rate (the rate limited to its range).
CameraMode used_mode(const NativeMode& native, qreal fps);

// One camera. Frames flow while it is attached to a surface; frame() is the latest one.
class Camera : public QObject {
    Q_OBJECT
public:
    explicit Camera(QString name, QObject* parent = nullptr) : QObject(parent), name_(std::move(name)) {}
    ~Camera() override = default;

    const QString& name() const { return name_; }

    // Asks for a capture mode; the camera takes its nearest native one (see choose_mode).
    virtual void set_mode(QSize size, qreal fps, bool favor_area) = 0;
    virtual CameraMode mode() const = 0;

    // Surfaces attach and detach; the camera runs while at least one is attached.
    void attach();
    void detach();
    bool running() const { return attached_ > 0; }

    const QImage& frame() const { return frame_; }
    int frames_delivered() const { return frames_; }

signals:
    void frame_changed();

protected:
    virtual void start() = 0;
    virtual void stop() = 0;
    void deliver(const QImage& frame);

private:
    QString name_;
    int attached_ = 0;
    QImage frame_;
    int frames_ = 0;
};

// The device's cameras: whether there are any, their names, the default one, one by position
// or name, the display's frame rate and the device's physical orientation.
class Cameras {
public:
    virtual ~Cameras() = default;

    virtual bool is_supported() const = 0;
    virtual QStringList names() const = 0;
    int count() const { return int(names().size()); }

    // The default camera; nullptr when there is none.
    virtual std::unique_ptr<Camera> get_camera() = 0;
    // A camera by its position written as decimal text ("0", "1"), or by its name; nullptr when
    // the text names no camera.
    std::unique_ptr<Camera> get_camera(const QString& position_or_name);

    virtual qreal display_frame_rate() const = 0;
    virtual DeviceOrientation orientation() const = 0;

protected:
    virtual std::unique_ptr<Camera> make_camera(int position) = 0;
};

// A device without cameras.
class NoCameras : public Cameras {
public:
    bool is_supported() const override { return false; }
    QStringList names() const override { return {}; }
    std::unique_ptr<Camera> get_camera() override { return nullptr; }
    using Cameras::get_camera;
    qreal display_frame_rate() const override { return 60; }
    DeviceOrientation orientation() const override { return DeviceOrientation::Upright; }

protected:
    std::unique_ptr<Camera> make_camera(int) override { return nullptr; }
};
