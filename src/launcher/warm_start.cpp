/*
 * Moves slow start-up work off the UI thread and collects it where it is needed. The font thread
 * is joined by list_fonts() or the destructor, and the splash future is consumed by splash(),
 * which SplashImages calls for the image provider.
 */
#include "launcher/warm_start.h"

#include <QImageReader>
#include <QFontDatabase>
#include <QUrl>

#if defined(Q_OS_UNIX)
#include <dlfcn.h>
#endif

WarmStart::~WarmStart()
{
    // Destroying a std::thread that is still joinable terminates the process.
    if (fonts_.joinable())
        fonts_.join();
    if (splash_.valid())
        splash_.wait();
}

void WarmStart::read_font_configuration()
{
#if defined(Q_OS_UNIX)
    // The font library is already linked in with Qt's GUI module where it is used at all.
    if (fonts_.joinable())
        return;
    // The symbol is looked up among the libraries already loaded; when it is not found, no thread
    // starts.
    if (const auto init = reinterpret_cast<int (*)()>(dlsym(RTLD_DEFAULT, "FcInit")))
        fonts_ = std::thread([init] { init(); });
#endif
}

void WarmStart::decode_splash(const QString& path)
{
    splash_path_ = path;
    splash_ = std::async(std::launch::async, [path] { return read_picture(path); });
}

QImage WarmStart::splash(const QString& path)
{
    // get() empties the future, so the decoded picture is handed out once and a later request
    // reads the file again.
    if (splash_.valid() && path == splash_path_)
        return splash_.get();
    return read_picture(path);
}

QImage WarmStart::read_picture(const QString& path)
{
    QImageReader reader(path);
    QImage image = reader.read();
    if (image.isNull())
        return image;
    return image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
}

int WarmStart::while_waiting(const std::function<bool()>& waiting, std::initializer_list<std::function<void()>> steps)
{
    int ran = 0;
    for (const auto& step : steps) {
        // The condition is checked between steps only; a step that has begun runs to its end.
        if (!waiting())
            break;
        step();
        ++ran;
    }
    return ran;
}

void WarmStart::list_fonts()
{
    if (fonts_.joinable())
        fonts_.join();
    QFontDatabase::families();
}

QImage SplashImages::requestImage(const QString& id, QSize* size, const QSize& requested)
{
    QImage image = warm_.splash(QUrl(id).toLocalFile());
    // The size reported is the picture's own, before any scaling to the requested one.
    if (size)
        *size = image.size();
    if (requested.isValid() && !image.isNull() && requested != image.size())
        image = image.scaled(requested, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return image;
}
