#include "platform/stage.h"

#include <QWindow>

void Stage::set_landscape(bool landscape)
{
    if (landscape_ == landscape)
        return;
    landscape_ = landscape;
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

void Stage::attach_window(QWindow* window)
{
    window_ = window;
}
