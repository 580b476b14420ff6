/*
 * Turns this launcher's settings into those of the Preloader it owns, and passes a deactivation on
 * to the exit callback.
 */
#include "launcher/android_preloader.h"

#include <QDir>

namespace {

Preloader::Setup preloader_setup(const AndroidPreloader::Setup& s)
{
    // A given module path is used as it stands; only an empty one is built from the launcher's
    // directory.
    const QString module = s.module_path.isEmpty()
                               ? QDir(s.launcher_dir).filePath(Preloader::module_file_name(QLatin1String(AndroidPreloader::MODULE)))
                               : s.module_path;
    return {module, QDir(s.bundle_dir).filePath(QLatin1String(AndroidPreloader::SPLASH)), s.delay_ms};
}

} // namespace

AndroidPreloader::AndroidPreloader(const Setup& setup, Clock& clock, Preloader::Runner runner,
                                   std::function<void()> exit_app, QObject* parent)
    : QObject(parent),
      android_(setup.android),
      exit_app_(std::move(exit_app)),
      preloader_(preloader_setup(setup), clock, std::move(runner))
{
}

void AndroidPreloader::deactivated()
{
    // The callback is tested too, because calling an empty std::function throws.
    if (android_ && exit_app_)
        exit_app_();
}
