// pibapp: a small launcher that shows the splash at once, then reads the main module and runs it
// in the splash's place. The module is checked and mapped on the UI thread before the splash's
// first frame, in the wait for the launcher's view (see main()); it starts after that frame.
#include "app/pib_module.h"
#include "core/app_config.h"
#include "core/diagnostics.h"
#include "core/global_object.h"
#include "launcher/android_preloader.h"
#include "launcher/warm_start.h"
#include "platform/clock.h"
#include "platform/file_area.h"
#include "platform/stall_watch.h"

#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QFont>
#include <QGuiApplication>
#include <QLibrary>
#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSysInfo>
#include <cstdio>
#include <memory>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace {

// The main module once it runs.
struct Module {
    QLibrary mapped; // read in ahead, while the launcher's view loads
    QLibrary library;
    PibModule* app = nullptr;
    PibModuleQuit quit = nullptr;
    PibModuleFinish finish = nullptr;
};

bool run_module(Module& module, const PibModuleHost& host, const QString& path, QString* error)
{
    module.library.setFileName(path);
    if (!module.library.load()) {
        *error = module.library.errorString();
        return false;
    }
    const auto start = reinterpret_cast<PibModuleStart>(module.library.resolve(PIB_MODULE_START));
    module.quit = reinterpret_cast<PibModuleQuit>(module.library.resolve(PIB_MODULE_QUIT));
    module.finish = reinterpret_cast<PibModuleFinish>(module.library.resolve(PIB_MODULE_FINISH));
    if (!start || !module.quit || !module.finish) {
        *error = QStringLiteral("it is not the app's module");
        return false;
    }
    module.app = start(&host);
    if (!module.app) {
        *error = QStringLiteral("the app did not start");
        return false;
    }
    return true;
}

// Maps the module ahead; it starts later, from the preloader. Only a module the preloader has
// checked and kept is mapped (a damaged file would fault in the dynamic loader); one that does
// not load here is left to the preloader to report.
void map_module(Module& module, const Preloader& preloader)
{
    if (preloader.refused())
        return;
    module.mapped.setFileName(preloader.setup().module_path);
    module.mapped.load();
}

// Lets a mapped module warm its first screen up.
void warm_up_module(Module& module)
{
    if (!module.mapped.isLoaded())
        return;
    if (const auto warm_up = reinterpret_cast<PibModuleWarmUp>(module.mapped.resolve(PIB_MODULE_WARM_UP)))
        warm_up();
}

} // namespace

int main(int argc, char* argv[])
{
    PibModuleHost host;
    host.started.start();
#if defined(__GLIBC__)
    // Pictures of a MiB and more are mapped and unmapped whole. glibc's moving threshold would
    // keep freed ones in the arena of each thread that decoded one, and memory would creep.
    mallopt(M_MMAP_THRESHOLD, 1024 * 1024);
#endif
    host.argc = argc;
    host.argv = argv;
    // Options first: --help and a wrong option need no display.
    QStringList args;
    for (int i = 0; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    const ConfigParse parsed = parse_config(args, QProcessEnvironment::systemEnvironment());
    if (parsed.help) {
        std::fputs(qPrintable(parsed.help_text), stdout);
        return 0;
    }
    if (!parsed.error.isEmpty()) {
        std::fprintf(stderr, "pibapp: %s\n", qPrintable(parsed.error));
        return 1;
    }
    const AppConfig& config = parsed.config;
    WarmStart warm;
    warm.read_font_configuration();

    QGuiApplication app(argc, argv);
    QGuiApplication::setApplicationName(QStringLiteral("pibapp"));
    QGuiApplication::setOrganizationName(QStringLiteral("pib"));
    QGuiApplication::setFont(QFont(QStringLiteral("Andika")));

    QtClock clock;
    Module module;
    const QString manufacturer = config.manufacturer.isEmpty() ? QSysInfo::productType() : config.manufacturer;
    AndroidPreloader launcher(
        AndroidPreloader::Setup{
            config.bundle_dir.isEmpty() ? default_bundle_dir(QCoreApplication::applicationDirPath()) : config.bundle_dir,
            config.module, QCoreApplication::applicationDirPath(), config.splash_delay_ms,
            GlobalObject::platform_for(manufacturer) == GlobalObject::ANDROID},
        clock, [&](const QString& path, QString* error) { return run_module(module, host, path, error); },
        [] { QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection); });
    QObject::connect(&app, &QGuiApplication::applicationStateChanged, &launcher, [&launcher](Qt::ApplicationState s) {
        if (s == Qt::ApplicationHidden || s == Qt::ApplicationSuspended)
            launcher.deactivated();
    });
    Preloader& preloader = launcher.preloader();
    if (QFileInfo(preloader.setup().splash_path).isFile())
        warm.decode_splash(preloader.setup().splash_path);

    QQmlApplicationEngine engine;
    engine.rootContext()->setContextProperty(QStringLiteral("preloader"), &preloader);
    engine.addImageProvider(QStringLiteral("splash"), new SplashImages(warm));
    // The view's types load on the QML thread. This thread would only wait for them, so it maps
    // the module, lists the fonts and lets the module load its first screen's fonts meanwhile,
    // each step only while the view is still loading. All of it runs here, on the UI thread,
    // before the splash's first frame: mapped after that frame instead, the splash came 3 to
    // 5 ms sooner and the home screen 3 to 8 ms later (medians of bench_startup); mapped on a
    // worker, the home screen came later and the splash no sooner (the dynamic loader's lock
    // and the processor shared with this thread). The module starts once the splash is out.
    QQmlComponent view(&engine, QUrl(QStringLiteral("qrc:/pibsplash/launcher/LauncherView.qml")),
                       QQmlComponent::Asynchronous);
    WarmStart::while_waiting([&view] { return view.isLoading(); },
                             {[&] { map_module(module, preloader); }, [&warm] { warm.list_fonts(); },
                              [&] { warm_up_module(module); }});
    while (view.isLoading())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    const std::unique_ptr<QObject> root(view.create());
    auto* window = qobject_cast<QQuickWindow*>(root.get());
    if (!window) {
        std::fprintf(stderr, "pibapp: the launcher's view did not load: %s\n", qPrintable(view.errorString()));
        return 1;
    }
    QObject::connect(window, &QWindow::windowStateChanged, &launcher, [&launcher](Qt::WindowState s) {
        if (s == Qt::WindowMinimized)
            launcher.deactivated();
    });
    host.engine = &engine;
    host.window = window;
    host.content = window->findChild<QQuickItem*>(QStringLiteral("module_content"));
    host.root_shown = [&preloader] { preloader.module_shown(); };
    std::unique_ptr<StallWatch> stall_watch;
    if (config.stall_watch_ms >= 0) {
        stall_watch = std::make_unique<StallWatch>();
        host.stall_watch = stall_watch.get();
    }

    preloader.placed();
    QObject::connect(
        window, &QQuickWindow::frameSwapped, &preloader,
        [&] {
            trace(QStringLiteral("launcher drawn: %1 ms").arg(host.started.elapsed()));
            if (host.stall_watch)
                host.stall_watch->begin(QStringLiteral("start-up: first frame to home screen"));
            if (!preloader.splash().isEmpty() && !config.tour.isEmpty() && QDir().mkpath(config.tour)) {
                const QString shot = QDir(config.tour).filePath(QStringLiteral("splash.png"));
                if (!window->grabWindow().save(shot, "PNG"))
                    trace(QStringLiteral("tour: cannot write ") + shot);
            }
            // Read on from the event loop, once this frame is out of the way.
            QMetaObject::invokeMethod(&preloader, [&preloader] { preloader.splash_shown(); }, Qt::QueuedConnection);
        },
        Qt::SingleShotConnection);

    // --quit-after: the app's own exit teardown once it runs; a module still being read is
    // waited for, so the quit always goes through the app when there is one.
    Handle quit_timer;
    bool quit_when_running = false;
    const auto quit = [&] {
        if (!config.screenshot.isEmpty() && !window->grabWindow().save(config.screenshot, "PNG"))
            trace(QStringLiteral("screenshot not written: ") + config.screenshot);
        if (module.app)
            module.quit(module.app);
        else
            QCoreApplication::quit();
    };
    QObject::connect(&preloader, &Preloader::init, &preloader, [&] {
        if (quit_when_running)
            QMetaObject::invokeMethod(&preloader, quit, Qt::QueuedConnection);
    });
    if (config.quit_after_ms >= 0) {
        quit_timer = clock.call_later(config.quit_after_ms, [&] {
            if (preloader.starting())
                quit_when_running = true;
            else
                quit();
        });
    }

    const int status = app.exec();

    return module.app ? module.finish(module.app, status) : status;
}
