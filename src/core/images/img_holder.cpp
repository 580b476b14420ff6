/*
 * Setters that store a value and signal only when it differs, so listeners see real changes only.
 */
#include "core/images/img_holder.h"

void ImgHolder::set_video_url(const QString& url)
{
    if (url == video_url_)
        return;
    video_url_ = url;
    emit video_url_changed();
}

void ImgHolder::set_picture_url(const QUrl& url)
{
    if (url == picture_url_)
        return;
    picture_url_ = url;
    emit picture_url_changed();
}
