/*
 * Plays a camera without hardware by drawing a TestScene on the app clock. Starting delivers one
 * frame at once and then one per period; a mode change while running starts the camera again, so
 * the timer takes the new period. The factory hands over ownership of the cameras it makes and
 * remembers them only through guarded pointers.
 */
#include "platform/camera/test_cameras.h"

#include "platform/clock.h"

#include <cmath>

const QList<NativeMode>& TestCamera::native_modes()
{
    static const QList<NativeMode> modes{
        {QSize(640, 480), 15, 30},
        {QSize(480, 480), 15, 30},
        {QSize(320, 240), 15, 30},
    };
    return modes;
}

TestCamera::TestCamera(QString name, int scene, Clock& clock, QObject* parent)
    : Camera(std::move(name), parent), clock_(clock), scene_(scene), mode_(used_mode(native_modes().first(), 30))
{
}

TestCamera::~TestCamera() = default;

void TestCamera::set_mode(QSize size, qreal fps, bool favor_area)
{
    const int i = choose_mode(native_modes(), {size, fps}, favor_area);
    mode_ = used_mode(native_modes().at(i), fps);
    if (running())
        start();
}

int TestCamera::frame_ms() const
{
    // At 30 frames a second, 1000 / 30 rounds to 33 ms; the floor of 1 keeps the period positive
    // at very high rates.
    return std::max(1, int(std::lround(1000.0 / mode_.fps)));
}

void TestCamera::start()
{
    shoot();
    ticks_ = clock_.every(frame_ms(), [this] { shoot(); });
}

void TestCamera::stop()
{
    ticks_.cancel();
}

void TestCamera::shoot()
{
    deliver(scene_.frame(mode_.size, clock_.now_ms()));
}

TestCameras::TestCameras(Clock& clock, int count) : clock_(clock), count_(std::max(0, count)) {}

QStringList TestCameras::names() const
{
    QStringList list;
    for (int i = 0; i < count_; ++i)
        list << (i == 0 ? QStringLiteral("Test camera (front)")
                 : i == 1 ? QStringLiteral("Test camera (back)")
                          : QStringLiteral("Test camera %1").arg(i + 1));
    return list;
}

std::unique_ptr<Camera> TestCameras::get_camera()
{
    return count_ > 0 ? make_camera(0) : nullptr;
}

std::unique_ptr<Camera> TestCameras::make_camera(int position)
{
    // The position is also the scene number: even positions show the room, odd ones the garden.
    auto camera = std::make_unique<TestCamera>(names().at(position), position, clock_);
    made_ << camera.get();
    return camera;
}

QList<TestCamera*> TestCameras::made() const
{
    QList<TestCamera*> alive;
    // Entries of destroyed cameras stay in made_, but their QPointer has turned null.
    for (const auto& c : made_)
        if (c)
            alive << c.data();
    return alive;
}
