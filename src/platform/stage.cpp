/*
 * Holds the stage's settings and announces changes through signals; the setters that take a single
 * value do nothing when it is unchanged. Once a window is attached, its size feeds the resolution,
 * and a change of orientation may resize it.
 */
#include "platform/stage.h"

#include <QWindow>

#include <algorithm>

void Stage::set_landscape(bool landscape)
{
    if (landscape_ == landscape)
        return;
    landscape_ = landscape;
    // A 540 x 960 window turned to landscape becomes 960 x 540; one already wider than high keeps
    // its size.
    if (window_ && (window_->width() > window_->height()) != landscape)
        window_->resize(window_->height(), window_->width());
    emit orientation_changed();
}

void Stage::set_background_color(const QColor& color)
{
    if (background_ == color)
        return;
    background_ = color;
    emit background_color_changed();
}

void Stage::set_layout(const QString& align, const QString& scale_mode)
{
    align_ = align;
    scale_mode_ = scale_mode;
    emit layout_changed();
}

void Stage::set_keep_awake(bool on)
{
    if (keep_awake_ == on)
        return;
    keep_awake_ = on;
    emit keep_awake_changed();
}

void Stage::set_touch_points(bool on)
{
    if (touch_points_ == on)
        return;
    touch_points_ = on;
    emit touch_mode_changed();
}

void Stage::attach_window(QWindow* window)
{
    // The old window must stop driving the resolution. Passing null only detaches, and the last
    // resolution stays.
    if (window_)
        disconnect(window_, nullptr, this, nullptr);
    window_ = window;
    if (!window)
        return;
    auto follow = [this] {
        const QSize size = window_->size();
        // Short side first, so 1280 x 720 and 720 x 1280 count as the same resolution.
        const QSize portrait(std::min(size.width(), size.height()), std::max(size.width(), size.height()));
        if (portrait.isEmpty() || portrait == resolution_)
            return;
        resolution_ = portrait;
        emit resolution_changed();
    };
    connect(window, &QWindow::widthChanged, this, follow);
    connect(window, &QWindow::heightChanged, this, follow);
    follow();
}

QSize Stage::pixel_resolution() const
{
    const qreal ratio = window_ ? window_->devicePixelRatio() : 1.0;
    return QSize(qRound(resolution_.width() * ratio), qRound(resolution_.height() * ratio));
}
