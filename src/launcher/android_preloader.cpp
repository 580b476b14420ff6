/*
 * Turns the launcher's settings into the Preloader's setup, and runs the exit function on
 * deactivation when on Android. A module path given in the settings wins over the search from
 * launcher_dir.
 */
#include "launcher/android_preloader.h"

#include <QDir>
#include <QFileInfo>

namespace {

// The module beside the launcher (the build tree), else the installed one (lib/pibapp beside bin/).
QString default_module(const QString& launcher_dir)
{
    const QString name = Preloader::module_file_name(QLatin1String(AndroidPreloader::MODULE));
    const QDir dir(launcher_dir);
    if (QFileInfo::exists(dir.filePath(name)))
        return dir.filePath(name);
    // Returned whether or not a file is there, so a missing module only shows when the path is
    // used.
    return QDir::cleanPath(dir.filePath(QStringLiteral(PIB_INSTALLED_MODULE_DIR "/") + name));
}

Preloader::Setup preloader_setup(const AndroidPreloader::Setup& s)
{
    const QString module = s.module_path.isEmpty() ? default_module(s.launcher_dir) : s.module_path;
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
    // An empty exit function is allowed and makes this do nothing.
    if (android_ && exit_app_)
        exit_app_();
}
