// Wires the services together and hands over to the shell.
#include "core/app_config.h"
#include "core/diagnostics.h"
#include "core/global_object.h"
#include "platform/analytics.h"
#include "platform/browser.h"
#include "platform/clock.h"
#include "platform/file_area.h"
#include "platform/gallery/gallery.h"
#include "platform/http.h"
#include "core/sound/sound_control.h"
#include "platform/lifecycle.h"
#include "platform/audio/qt_audio.h"
#include "platform/stage.h"
#include "platform/url_monitor.h"
#include "platform/video/stage_video_control.h"
#include "platform/camera_info.h"
#include "platform/camera/qt_cameras.h"
#include "platform/camera/test_cameras.h"
#include "games/game_registry.h"
#include "screens/game/straight_to_game.h"
#include "screens/screen_factory.h"
#include "shell/startup_sequence.h"
#include "shell/measure.h"
#include "shell/tour.h"
#include "shell/main_shell.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFont>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QQuickWindow>
#include <QSysInfo>
#include <QTimer>
#include <cstdio>

int main(int argc, char* argv[])
{
    // Started before anything else, so the time that FirstHomeFrame can read from it includes
    // option parsing and the building of the services.
    QElapsedTimer started;
    started.start();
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
    // A reference into `parsed`, which lives until main returns, so the callbacks below may go on
    // using it from the event loop.
    const AppConfig& config = parsed.config;

    // Created before the services and therefore destroyed after them. The font and
    // applicationDirPath below also need the application object to exist.
    QGuiApplication app(argc, argv);
    QGuiApplication::setApplicationName(QStringLiteral("pibapp"));
    QGuiApplication::setOrganizationName(QStringLiteral("pib"));

    QFont font(QStringLiteral("Andika"));
    QGuiApplication::setFont(font);

    const QString storage_dir = config.storage_dir.isEmpty() ? default_storage_dir() : config.storage_dir;
    QDir().mkpath(storage_dir);
    const QString bundle_dir =
        config.bundle_dir.isEmpty() ? default_bundle_dir(QCoreApplication::applicationDirPath()) : config.bundle_dir;
    const Files files{FileArea(bundle_dir, false), FileArea(storage_dir, true)};
    // Done before any service is handed `files`, so no write of this run can be under way yet.
    files.storage.remove_stale_temporaries();

    QtClock clock;
    // One sound layer for the interface sounds and the games.
    QtAudio audio(files.bundle, clock);
    audio.preload(SoundControl::CAMERA_SFX);
    SoundControl::install(&audio);
    Http http(config.timeout_ms);
    http.set_deadline(clock, config.deadline_ms);
    HttpAnalytics analytics(http, clock, config.analytics_url);
    // Each call makes a new monitor on the shared `http` and `clock`. Both are captured by
    // reference, so they have to be declared before the factory and everything that keeps it.
    const UrlMonitorFactory monitors = [&] { return std::make_unique<HttpUrlMonitor>(http, clock); };
    GlobalObject global(monitors);
    DesktopBrowser browser;
    QtLifecycle lifecycle;
    Stage stage;

    // The photo booth's cameras: the system's, or the test camera (--camera test, and the tour
    // unless told otherwise), or none.
    const bool test_camera = config.camera == u"test" || (config.camera == u"auto" && !config.tour.isEmpty());
    QtCameras system_cameras(config.camera == u"yes");
    TestCameras test_cameras(clock);
    NoCameras no_cameras;
    // The casts give both conditionals the type Cameras&, so the result refers to one of the three
    // objects above instead of copying it.
    Cameras& cameras = test_camera ? static_cast<Cameras&>(test_cameras)
                       : config.camera == u"no" ? static_cast<Cameras&>(no_cameras)
                                                : system_cameras;
    // Upright stands unless parse_orientation writes something else. Both camera sets get the
    // result, whichever of them was picked.
    DeviceOrientation held = DeviceOrientation::Upright;
    parse_orientation(config.orientation, &held);
    system_cameras.set_orientation(held);
    test_cameras.set_orientation(held);

    // The photo booth's gallery: --gallery-dir, the tour's own folder, or Pictures/Pib.
    FolderGallery gallery(!config.gallery_dir.isEmpty() ? config.gallery_dir
                          : !config.tour.isEmpty()      ? QDir(config.tour).filePath(QStringLiteral("gallery"))
                                                        : default_gallery_dir());

    QtCameraInfo system_camera;
    FixedCameraInfo forced_camera(config.camera == u"yes" || test_camera);
    // Only "auto" without a tour asks the system. Otherwise the answer is fixed: true for "yes",
    // for "test" and for "auto" with a tour, false for "no".
    const CameraInfo& camera =
        config.camera == u"auto" && !test_camera ? static_cast<const CameraInfo&>(system_camera) : forced_camera;

    const QString manufacturer = config.manufacturer.isEmpty() ? QSysInfo::productType() : config.manufacturer;
    // The shell and its screens are handed references and pointers to the locals above, and the
    // video factory captures `files` and `stage` by reference. The shell therefore has to stay
    // declared after all of them, so that it is destroyed first.
    Main shell(Main::Services{global, lifecycle, &analytics, config.tracking_id,
                              app_screens(ScreenServices{global, files, http, clock, camera, config.content_url, stage,
                                                         [&files, &stage] { return std::make_unique<StageVideoControl>(files.bundle, &stage); },
                                                         browser, monitors, config.brand_url, &audio, &cameras, config.community_url, &gallery}),
                              GlobalObject::Setup{storage_dir, manufacturer, config.content_url, config.probe_url}});

    // Declared after the shell, so the QML objects are gone before the objects they are bound to.
    // The context properties do not pass ownership to the engine, and they are set before load()
    // so that the first bindings already find them.
    QQmlApplicationEngine engine;
    engine.rootContext()->setContextProperty(QStringLiteral("shell"), &shell);
    engine.rootContext()->setContextProperty(QStringLiteral("stage"), &stage);
    engine.rootContext()->setContextProperty(QStringLiteral("global"), &global);
    engine.load(QUrl(QStringLiteral("qrc:/pib/qml/ShellView.qml")));
    // Null both when loading failed and left no root object, and when the root is not a window.
    auto* window = engine.rootObjects().isEmpty() ? nullptr : qobject_cast<QQuickWindow*>(engine.rootObjects().first());
    if (!window) {
        std::fputs("pibapp: the main view did not load\n", stderr);
        return 1;
    }
    stage.attach_window(window);
    lifecycle.watch_window(window);

    Handle quit_timer;
    // A negative value means no timer; 0 is a valid delay. The handle is declared outside the
    // block so that it lives as long as the event loop runs.
    if (config.quit_after_ms >= 0) {
        quit_timer = clock.call_later(config.quit_after_ms, [&] {
            // The picture is taken before clean_up, while the screen still stands. A failed save
            // is only traced, and the shell is cleaned up all the same.
            if (!config.screenshot.isEmpty() && !window->grabWindow().save(config.screenshot, "PNG"))
                trace(QStringLiteral("screenshot not written: ") + config.screenshot);
            shell.clean_up();
        });
    }

    FirstHomeFrame first_home_frame(*window, shell, started);
    // The system's camera list is slow to read: ask once the home screen is out.
    if (config.camera == u"auto") {
        // The zero timer puts the question off until control is back in the event loop, so the
        // slow call does not run inside the handler of `drawn`.
        QObject::connect(&first_home_frame, &FirstHomeFrame::drawn, &system_camera, [&system_camera] {
            QTimer::singleShot(0, &system_camera, [&system_camera] { system_camera.ask(); });
        });
    }
    std::unique_ptr<ScreenCycle> cycle;
    if (config.switch_rounds > 0) {
        Tour::prepare_storage(storage_dir);
        cycle = std::make_unique<ScreenCycle>(
            ScreenCycle::Services{shell, global, clock, config.switch_rounds, config.tour_settle_ms});
        cycle->start();
    }

    // Stays true when no tour runs, so the exit status is then the event loop's own. Declared
    // before `tour`, whose signal handler writes to it by reference.
    bool tour_ok = true;
    std::unique_ptr<Tour> tour;
    if (!config.tour.isEmpty()) {
        Tour::prepare_storage(storage_dir);
        tour = std::make_unique<Tour>(Tour::Services{shell, global, clock, [window] { return window->grabWindow(); },
                                                     config.tour, config.tour_settle_ms, app_game_keys()});
        // Connected before start(), so that a tour ending early is still recorded.
        QObject::connect(tour.get(), &Tour::finished, [&](bool ok) { tour_ok = ok; });
        tour->start();
    }

    // A tour takes precedence: the configured game is passed on only when no tour was asked for.
    const StraightToGame straight_to_game(shell, global, config.tour.isEmpty() ? config.game : QString());

    StartupSequence startup({shell, global, clock, stage, files, http, config.content_url, config.catalogue_limit});
    // The teardown is registered before init, so the shell already has it when the startup
    // sequence begins.
    shell.set_startup_teardown([&] { startup.teardown(); });
    shell.init([&](Main&) { startup.start(); });
    const int status = app.exec();
    // The installed pointer refers to the local `audio`, so it is withdrawn before the locals are
    // destroyed.
    SoundControl::install(nullptr);
    // A failed tour turns the exit status into 1, whatever the event loop returned.
    return tour_ok ? status : 1;
}
