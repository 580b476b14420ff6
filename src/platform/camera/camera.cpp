/*
 * Picks capture modes, counts the users of a camera and finds cameras by text. The first attach()
 * starts a camera and the last detach() stops it; in between, the implementation passes its
 * pictures to deliver(), which keeps the latest and signals it.
 */
#include "platform/camera/camera.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace {
const struct {
    DeviceOrientation orientation;
    const char* name;
} ORIENTATIONS[] = {
    {DeviceOrientation::Upright, "upright"},
    {DeviceOrientation::RotatedLeft, "left"},
    {DeviceOrientation::RotatedRight, "right"},
    {DeviceOrientation::UpsideDown, "upside-down"},
    {DeviceOrientation::Unknown, "unknown"},
};

// How far a rate lies outside the mode's range, zero inside it: for 30 to 60, a request of 24
// gives 6 and one of 50 gives 0.
qreal rate_distance(const NativeMode& m, qreal fps)
{
    if (fps < m.min_fps)
        return m.min_fps - fps;
    if (fps > m.max_fps)
        return fps - m.max_fps;
    return 0;
}
} // namespace

QString orientation_name(DeviceOrientation orientation)
{
    for (const auto& o : ORIENTATIONS)
        if (o.orientation == orientation)
            return QString::fromLatin1(o.name);
    return QStringLiteral("unknown");
}

bool parse_orientation(const QString& text, DeviceOrientation* out)
{
    // Writes *out only on a match, so the caller's value survives unknown text.
    for (const auto& o : ORIENTATIONS)
        if (text == QLatin1String(o.name)) {
            *out = o.orientation;
            return true;
        }
    return false;
}

int choose_mode(const QList<NativeMode>& modes, const CameraMode& request, bool favor_area)
{
    int best = -1;
    // Compared in order: the first key decides, the next breaks ties.
    std::array<qreal, 3> best_key{};
    for (int i = 0; i < modes.size(); ++i) {
        const NativeMode& m = modes[i];
        const qreal side = std::abs(m.size.width() - request.size.width()) + std::abs(m.size.height() - request.size.height());
        // Multiplied as qreal, so large sizes cannot overflow an int.
        const qreal area = std::abs(qreal(m.size.width()) * m.size.height() -
                                    qreal(request.size.width()) * request.size.height());
        const qreal rate = rate_distance(m, request.fps);
        const std::array<qreal, 3> key = favor_area ? std::array<qreal, 3>{side, area, rate}
                                                    : std::array<qreal, 3>{rate, side, area};
        // For 1280x720 at 30, take 640x480 at 15 to 30 and 1280x720 at 60 only. By size the second
        // wins, 0 against 880; by rate the first does, 0 against 30. On equal keys the earlier
        // mode stays.
        if (best < 0 || key < best_key) {
            best = i;
            best_key = key;
        }
    }
    return best;
}

CameraMode used_mode(const NativeMode& native, qreal fps)
{
    return {native.size, std::clamp(fps, native.min_fps, native.max_fps)};
}

void Camera::attach()
{
    if (attached_++ == 0)
        start();
}

void Camera::detach()
{
    // A detach too many is ignored, so the count never goes below zero.
    if (attached_ == 0)
        return;
    if (--attached_ == 0)
        stop();
}

void Camera::deliver(const QImage& frame)
{
    if (frame.isNull())
        return;
    frame_ = frame;
    ++frames_;
    emit frame_changed();
}

std::unique_ptr<Camera> Cameras::get_camera(const QString& position_or_name)
{
    const QStringList list = names();
    bool number = false;
    const int position = position_or_name.toInt(&number);
    // A number outside the list is not refused yet: "7" with two cameras is still tried as a name.
    if (number && position >= 0 && position < list.size())
        return make_camera(position);
    const int named = int(list.indexOf(position_or_name));
    return named >= 0 ? make_camera(named) : nullptr;
}
