/*
 * Connects the system's cameras to the app's camera interface through Qt Multimedia. QtCameras
 * lists the devices and makes a QtCamera for one; each QtCamera feeds a capture session into a
 * video sink, whose frames on_frame() turns into images for deliver(). Lookups ask
 * system_may_have_cameras() before they query the device list.
 */
#include "platform/camera/qt_cameras.h"

#include "core/diagnostics.h"
#include "platform/camera_info.h"

#include <QCamera>
#include <QGuiApplication>
#include <QMediaCaptureSession>
#include <QMediaDevices>
#include <QScreen>
#include <QVideoFrame>
#include <QVideoSink>

QtCamera::QtCamera(const QCameraDevice& device, QObject* parent)
    : Camera(device.description(), parent),
      device_(device),
      camera_(new QCamera(device, this)),
      session_(new QMediaCaptureSession(this)),
      sink_(new QVideoSink(this))
{
    session_->setCamera(camera_);
    session_->setVideoSink(sink_);
    connect(sink_, &QVideoSink::videoFrameChanged, this, &QtCamera::on_frame);
    connect(camera_, &QCamera::errorOccurred, this, [this](QCamera::Error, const QString& text) {
        trace(QStringLiteral("[camera]: ") + name() + QStringLiteral(": ") + text);
    });
    // Until set_mode() is called, mode() reports the format the camera came with, at its highest
    // rate.
    const QCameraFormat format = camera_->cameraFormat();
    mode_ = {format.resolution(), format.maxFrameRate()};
}

QtCamera::~QtCamera()
{
    camera_->stop();
}

// Keeps the order of videoFormats(), because set_mode() uses an index into this list to pick the
// format.
QList<NativeMode> QtCamera::native_modes(const QCameraDevice& device)
{
    QList<NativeMode> modes;
    for (const QCameraFormat& f : device.videoFormats())
        modes << NativeMode{f.resolution(), f.minFrameRate(), f.maxFrameRate()};
    return modes;
}

void QtCamera::set_mode(QSize size, qreal fps, bool favor_area)
{
    const QList<QCameraFormat> formats = device_.videoFormats();
    const int i = choose_mode(native_modes(device_), {size, fps}, favor_area);
    // A device that lists no formats keeps its current format and mode.
    if (i < 0)
        return;
    camera_->setCameraFormat(formats.at(i));
    // Records the rate limited to the native range: a request for 60 on a mode of 15 to 30 is kept
    // as 30.
    mode_ = used_mode(native_modes(device_).at(i), fps);
}

void QtCamera::start()
{
    camera_->start();
}

void QtCamera::stop()
{
    camera_->stop();
}

void QtCamera::on_frame(const QVideoFrame& frame)
{
    // A frame can still arrive after the last surface has detached; it is dropped, so frame() and
    // the frame count stay as they were.
    if (running() && frame.isValid())
        deliver(frame.toImage());
}

bool QtCameras::is_supported() const
{
    // When forced, support is reported without asking the system, so get_camera() may still return
    // nullptr.
    return forced_ || (system_may_have_cameras() && !QMediaDevices::videoInputs().isEmpty());
}

QStringList QtCameras::names() const
{
    QStringList list;
    if (!system_may_have_cameras())
        return list;
    for (const QCameraDevice& d : QMediaDevices::videoInputs())
        list << d.description();
    return list;
}

std::unique_ptr<Camera> QtCameras::get_camera()
{
    if (!system_may_have_cameras())
        return nullptr;
    const QCameraDevice device = QMediaDevices::defaultVideoInput();
    if (device.isNull())
        return nullptr;
    return std::make_unique<QtCamera>(device);
}

// The position counts in the same device list that names() reads, queried anew on each call, so it
// can name another device once cameras are plugged in or removed.
std::unique_ptr<Camera> QtCameras::make_camera(int position)
{
    if (!system_may_have_cameras())
        return nullptr;
    const QList<QCameraDevice> devices = QMediaDevices::videoInputs();
    if (position < 0 || position >= devices.size())
        return nullptr;
    return std::make_unique<QtCamera>(devices.at(position));
}

qreal QtCameras::display_frame_rate() const
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    // Without a screen, or with one that reports no usable rate, 60 is assumed.
    return screen && screen->refreshRate() > 0 ? screen->refreshRate() : 60;
}
