// The main module: wires the services together and hands over to the shell, in the window the
// launcher gives it.
#include "app/pib_module.h"
#include "core/app_config.h"
#include "core/diagnostics.h"
#include "core/global_object.h"
#include "core/catalogue/check_xml_update.h"
#include "core/offline/kept_songs.h"
#include "core/offline/listed_songs.h"
#include "core/photo/photo_file.h"
#include "core/names/name_cache.h"
#include "core/names/spoken_names.h"
#include "controls/gate/grown_ups_gate.h"
#include "controls/text/text_fit.h"
#include "platform/analytics.h"
#include "platform/art/art_picture.h"
#include "platform/browser.h"
#include "platform/clock.h"
#include "platform/file_area.h"
#include "platform/gallery/gallery.h"
#include "platform/http.h"
#include "platform/http_song_transfer.h"
#include "platform/incubation.h"
#include "core/sound/sound_control.h"
#include "platform/lifecycle.h"
#include "platform/audio/qt_audio.h"
#include "platform/screen_reader.h"
#include "platform/script_garbage.h"
#include "platform/stage.h"
#include "platform/stall_watch.h"
#include "platform/url_monitor.h"
#include "platform/video/stage_video_control.h"
#include "platform/camera_info.h"
#include "platform/camera/qt_cameras.h"
#include "platform/camera/test_cameras.h"
#include "games/game_registry.h"
#include "games/random_source.h"
#include "screens/game/straight_to_game.h"
#include "screens/screen_factory.h"
#include "shell/startup_sequence.h"
#include "shell/measure.h"
#include "shell/label_audit.h"
#include "shell/tour.h"
#include "shell/main_shell.h"

#include <QDir>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QStandardPaths>
#include <QSysInfo>
#include <QTimer>
#include <cstdio>
#include <memory>

namespace {

// An explicit "test" wins outright, while "auto" means the test camera only when a tour folder is
// set. So "auto" with a tour gives true, but "yes" or "no" with a tour gives false and keeps what
// was asked for.
bool uses_test_camera(const AppConfig& config)
{
    return config.camera == u"test" || (config.camera == u"auto" && !config.tour.isEmpty());
}

// Returns one of the three objects passed in, so they must outlive the result. The test camera is
// asked about first because "auto" would otherwise fall through to the system's cameras during a
// tour.
Cameras& pick_cameras(const AppConfig& config, Cameras& system, Cameras& test, Cameras& none)
{
    if (uses_test_camera(config))
        return test;
    return config.camera == u"no" ? none : system;
}

// The photo booth's gallery: --gallery-dir, the tour's own folder, or Pictures/Pib.
QString gallery_dir(const AppConfig& config)
{
    if (!config.gallery_dir.isEmpty())
        return config.gallery_dir;
    if (!config.tour.isEmpty())
        return QDir(config.tour).filePath(QStringLiteral("gallery"));
    return default_gallery_dir();
}

// Creates the folder with any missing parents before returning its name, so that the file area
// opened on it next has somewhere to write.
QString storage_dir_of(const AppConfig& config)
{
    const QString dir = config.storage_dir.isEmpty() ? default_storage_dir() : config.storage_dir;
    QDir().mkpath(dir);
    return dir;
}

// The bundle and the storage, the storage rid of writes that never finished.
Files files_of(const AppConfig& config, const QString& storage_dir)
{
    const QString bundle_dir =
        config.bundle_dir.isEmpty() ? default_bundle_dir(QCoreApplication::applicationDirPath()) : config.bundle_dir;
    // Both clean-ups touch the storage alone. They run while files_ is being initialised, before
    // the members that are handed these areas exist, so no write of this module can be under way
    // and be mistaken for an old one.
    Files files{FileArea(bundle_dir, false), FileArea(storage_dir, true)};
    files.storage.remove_stale_temporaries();
    // The e-mail's photo files of an earlier run: no photo screen can send them now.
    remove_email_photos(files.storage);
    return files;
}

} // namespace

// Owns the app's services and joins them by reference, which makes the order of the members their
// order of dependence: C++ builds them as declared, whatever the initialiser list says, and
// destroys them in reverse. The constructor wires and configures, start() loads the view and
// begins the start-up, quit() runs the shell's clean-up and finish() gives the exit status. The
// engine, the window and the stall watch belong to the host and must outlive this object.
class PibModule {
public:
    // Initialisers after the first read config_, because the parameter has been moved from by
    // then. The host's engine and window are dereferenced here and must not be null, while
    // root_shown and stall_watch may be empty and are tested before use. The song budget is
    // widened to qint64 before it is multiplied, so that the byte count does not overflow an int.
    PibModule(const PibModuleHost& host, AppConfig config)
        : config_(std::move(config)),
          storage_dir_(storage_dir_of(config_)),
          files_(files_of(config_, storage_dir_)),
          // One sound layer for the interface sounds and the games.
          audio_(files_.bundle, clock_),
          http_(config_.timeout_ms),
          kept_(KeptSongs::Services{files_.storage, song_transfer_, clock_,
                                    qint64(config_.song_budget_mb) * KeptSongs::MEGABYTE, config_.timeout_ms}),
          analytics_(http_, clock_, config_.analytics_url),
          monitors_([this] { return std::make_unique<HttpUrlMonitor>(http_, clock_); }),
          global_(monitors_),
          // The photo booth's cameras: the system's, or the test camera (--camera test, and the
          // tour unless told otherwise), or none.
          system_cameras_(config_.camera == u"yes"),
          test_cameras_(clock_),
          cameras_(pick_cameras(config_, system_cameras_, test_cameras_, no_cameras_)),
          gallery_(gallery_dir(config_)),
          gate_(GrownUpsGate::Services{clock_, gate_random_}),
          names_(SpokenNames::Services{audio_, clock_, files_.bundle, files_.storage}),
          forced_camera_(config_.camera == u"yes" || uses_test_camera(config_)),
          camera_(config_.camera == u"auto" && !uses_test_camera(config_) ? static_cast<const CameraInfo&>(system_camera_)
                                                                          : forced_camera_),
          shell_(Main::Services{
              global_, lifecycle_, &analytics_, config_.tracking_id,
              app_screens(ScreenServices{
                  global_, files_, http_, clock_, camera_, config_.content_url, stage_,
                  [this] { return std::make_unique<StageVideoControl>(files_.bundle, &stage_); }, browser_, monitors_,
                  config_.brand_url, &audio_, &cameras_, config_.community_url, &gallery_, &gate_, &kept_,
                  &names_}),
              GlobalObject::Setup{storage_dir_,
                                  config_.manufacturer.isEmpty() ? QSysInfo::productType() : config_.manufacturer,
                                  config_.content_url, config_.probe_url},
              &gate_}),
          engine_(*host.engine),
          window_(*host.window),
          root_shown_(host.root_shown),
          started_(host.started),
          stall_watch_(host.stall_watch)
    {
        ArtPicture::set_bundle(files_.bundle);
        gate_.set_on(config_.grown_ups_gate);
        names_.set_on(config_.spoken_names);
        // Installed for code that reaches the sound through SoundControl's static functions.
        // audio_ dies with this module, so the destructor installs null again.
        SoundControl::install(&audio_);
        http_.set_deadline(clock_, config_.deadline_ms);
        // Upright holds unless parse_orientation writes another value. Both sets of cameras get
        // the result, whichever of them cameras_ refers to.
        DeviceOrientation held = DeviceOrientation::Upright;
        parse_orientation(config_.orientation, &held);
        system_cameras_.set_orientation(held);
        test_cameras_.set_orientation(held);
        // Gallery images an earlier run was killed while writing: never to be finished.
        gallery_.remove_unfinished();
    }

    // The order matters: first the timer that could still use the watch and the cycle, then the
    // helpers that hold references to the shell and the window, then the view. The resets are
    // written out, although the members would go by themselves, because the engine may be cleared
    // of this module's objects only after the view that uses them is gone.
    ~PibModule()
    {
        stall_watch_end_.cancel();
        if (stall_watch_)
            stall_watch_->end();
        startup_.reset();
        name_cache_.reset();
        straight_to_game_.reset();
        tour_.reset();
        cycle_.reset();
        first_home_frame_.reset();
        script_garbage_.reset();
        root_.reset();
        // Only this module's own controller is taken off; one that was set in the meantime stays.
        if (engine_.incubationController() == &incubation_)
            engine_.setIncubationController(nullptr);
        // The engine outlives this module and would go on offering names for destroyed members.
        // The view has already been deleted, so none of its bindings sees these values turn null.
        for (const char* name : {"shell", "stage", "global", "textFit"})
            engine_.rootContext()->setContextProperty(QLatin1String(name), nullptr);
        SoundControl::install(nullptr);
    }

    // Shows the app's root in `content` and starts it.
    bool start(QQuickItem* content)
    {
        // The view's bindings look these four names up when they are first evaluated, so they are
        // set before the component is created. The engine does not take ownership; the objects
        // remain members of this class.
        engine_.rootContext()->setContextProperty(QStringLiteral("shell"), &shell_);
        engine_.rootContext()->setContextProperty(QStringLiteral("stage"), &stage_);
        engine_.rootContext()->setContextProperty(QStringLiteral("global"), &global_);
        engine_.rootContext()->setContextProperty(QStringLiteral("textFit"), &text_fit_);
        engine_.setIncubationController(&incubation_);
        QQmlComponent component(&engine_, QUrl(QStringLiteral("qrc:/pib/qml/ShellStage.qml")));
        // Creation is split in two so that the root can be put into `content` before
        // completeCreate() evaluates its bindings, which then see a parent from the start. A plain
        // create() would evaluate them while the root has none.
        QObject* made = component.beginCreate(engine_.rootContext());
        root_.reset(qobject_cast<QQuickItem*>(made));
        // Either nothing was made, and deleting null does nothing, or the object is not a
        // QQuickItem and root_ did not take it, so it is deleted here.
        if (!root_) {
            delete made;
            std::fprintf(stderr, "pibapp: the main view did not load: %s\n", qPrintable(component.errorString()));
            return false;
        }
        // This sets the visual parent only; root_ remains the owner and deletes the item.
        root_->setParentItem(content);
        component.completeCreate();
        // The root shows itself with its first box or screen; until then the launcher's splash
        // stays, and no frame is drawn of a bare stage.
        QObject::connect(root_.get(), &QQuickItem::visibleChanged, root_.get(), [this] {
            // The callback is taken out and root_shown_ emptied before the call, so the launcher
            // is told once even if the root is hidden and shown again later.
            if (root_->isVisible() && root_shown_)
                std::exchange(root_shown_, nullptr)();
        });

        stage_.attach_window(&window_);
        lifecycle_.watch_window(&window_);
        script_garbage_ = std::make_unique<ScriptGarbage>(engine_, window_);
        QObject::connect(&shell_, &Main::screen_changed, script_garbage_.get(), &ScriptGarbage::screen_changed);

        first_home_frame_ = std::make_unique<FirstHomeFrame>(window_, shell_, started_);
        // Measures from the first home frame until stall_watch_ms later: with 5000, begin() runs
        // at the frame and end() five seconds after it. The cycle is looked up when the timer
        // fires, since it is created further down and only when switch_rounds is above 0. The
        // destructor cancels the timer through stall_watch_end_, as the callback captures this.
        if (StallWatch* watch = stall_watch_) {
            QObject::connect(first_home_frame_.get(), &FirstHomeFrame::drawn, watch, [this, watch] {
                watch->begin(QStringLiteral("start-up: home screen and %1 ms beyond").arg(config_.stall_watch_ms));
                // The screen cycle waits for the end of this phase.
                stall_watch_end_ = clock_.call_later(config_.stall_watch_ms, [this, watch] {
                    watch->end();
                    if (cycle_)
                        cycle_->start();
                });
            });
        }
        // The sound device wakes slowly: the shutter sound is readied once the home screen is out.
        QtAudio* audio = &audio_;
        QObject::connect(first_home_frame_.get(), &FirstHomeFrame::drawn, audio, [audio] {
            // The zero timer lets the handlers of the drawn signal return to the event loop before
            // the slow work begins. Giving the object as the timer's context also drops the call
            // if that object is destroyed first. The other jobs tied to this signal below follow
            // the same pattern.
            QTimer::singleShot(0, audio, [audio] { audio->preload(SoundControl::CAMERA_SFX); });
        });
        // Names of catalogue entries the bundle has no recording of are recorded once the home
        // screen is out (the start's catalogues are in by then).
        if (config_.spoken_names) {
            // findExecutable() gives an empty string when the program is not installed, and that
            // is passed on as it is.
            name_cache_ = std::make_unique<NameCache>(NameCache::Services{
                clock_, files_, QStandardPaths::findExecutable(QStringLiteral("espeak-ng"))});
            NameCache* cache = name_cache_.get();
            QObject::connect(first_home_frame_.get(), &FirstHomeFrame::drawn, cache,
                             [cache] { QTimer::singleShot(0, cache, [cache] { cache->run(); }); });
        }
        // Kept songs the catalogues no longer list go, once the start's update is in.
        QObject::connect(first_home_frame_.get(), &FirstHomeFrame::drawn, &kept_, [this] {
            QTimer::singleShot(0, &kept_, [this] { drop_unlisted_songs(); });
        });
        // The system's camera list is slow to read: asked on a worker once the home screen is out.
        if (config_.camera == u"auto") {
            // Only "auto" can make camera_ refer to system_camera_; with the other settings nobody
            // would read the answer.
            QtCameraInfo* asker = &system_camera_;
            QObject::connect(first_home_frame_.get(), &FirstHomeFrame::drawn, asker, [asker] {
                QTimer::singleShot(0, asker, [asker] { asker->ask(); });
            });
        }
        if (config_.switch_rounds > 0) {
            // Done before startup_ is started at the end of this function, so that the start-up
            // finds the storage already prepared.
            Tour::prepare_storage(storage_dir_);
            cycle_ = std::make_unique<ScreenCycle>(
                ScreenCycle::Services{shell_, global_, clock_, config_.switch_rounds, config_.tour_settle_ms, stall_watch_});
            // With a stall watch the timer above starts the cycle instead, so that the start-up
            // phase and the cycle are not measured together.
            if (!stall_watch_)
                cycle_->start();
        }
        if (!config_.tour.isEmpty()) {
            Tour::prepare_storage(storage_dir_);
            QQuickWindow* window = &window_;
            // The tour gets functions and not values, so each call reads the window as it is at
            // that moment: its present size, labels, spoken text and views still being built.
            tour_ = std::make_unique<Tour>(Tour::Services{shell_, global_, clock_, [window] { return window->grabWindow(); },
                                                          config_.tour, config_.tour_settle_ms, app_game_keys(),
                                                          [window] { return window->size(); },
                                                          [window](const QSize& size) { window->resize(size); },
                                                          [window] { return shown_labels(window->contentItem()); },
                                                          [window] { return ScreenReader::read(window->contentItem()).text(); },
                                                          [window] { return views_being_built(window->contentItem()); }});
            QObject::connect(tour_.get(), &Tour::finished, [this](bool ok) { tour_ok_ = ok; });
            tour_->start();
        }
        // A tour takes precedence: config_.game is then replaced by an empty name.
        straight_to_game_ =
            std::make_unique<StraightToGame>(shell_, global_, config_.tour.isEmpty() ? config_.game : QString());

        startup_ = std::make_unique<StartupSequence>(StartupSequence::Services{
            shell_, global_, clock_, stage_, files_, http_, config_.content_url, config_.catalogue_limit});
        // The teardown is registered before init(), so it is in place before the sequence can
        // start. Both lambdas look startup_ up when they are called, which is why it has to exist
        // before either is handed over.
        shell_.set_startup_teardown([this] { startup_->teardown(); });
        shell_.init([this](Main&) { startup_->start(); });
        return true;
    }

    void quit() { shell_.clean_up(); }

    // Kept songs are compared with the catalogues only if video_catalogues() succeeds; when it
    // returns false, nothing is dropped. global_.connection() is dereferenced, so it must be set
    // by the time of the call, which start() puts off until after the first home frame.
    void drop_unlisted_songs()
    {
        CheckXMLUpdate reader(CheckXMLUpdate::Services{files_, *global_.connection(), http_, config_.content_url});
        QList<QDomDocument> lists;
        if (ListedSongs::video_catalogues(reader, config_.content_url.toString(), &lists))
            kept_.drop_unlisted(ListedSongs::keep_addresses(lists));
    }
    // tour_ok_ starts as true, so without a tour the loop's status passes through: 3 stays 3. A
    // tour that finished with false turns even a loop status of 0 into 1.
    int finish(int loop_status) const { return tour_ok_ ? loop_status : 1; }

private:
    // Stays first, since the members below are initialised from its values.
    AppConfig config_;
    QString storage_dir_;
    Files files_;
    // Stands before audio_, kept_, the cameras and the other services that are given a reference
    // to it.
    QtClock clock_;
    QtAudio audio_;
    Http http_;
    HttpSongTransfer song_transfer_;
    KeptSongs kept_;
    HttpAnalytics analytics_;
    UrlMonitorFactory monitors_;
    GlobalObject global_;
    DesktopBrowser browser_;
    QtLifecycle lifecycle_;
    Stage stage_;
    TextFit text_fit_;
    SlicedIncubation incubation_;
    QtCameras system_cameras_;
    TestCameras test_cameras_;
    NoCameras no_cameras_;
    Cameras& cameras_;
    FolderGallery gallery_;
    SeededRandom gate_random_;
    GrownUpsGate gate_;
    SpokenNames names_;
    std::unique_ptr<NameCache> name_cache_;
    QtCameraInfo system_camera_;
    FixedCameraInfo forced_camera_;
    // Refers to system_camera_ for "auto" without a tour and to forced_camera_ otherwise, so both
    // must be declared above it. The fixed answer is true for "yes" and for the test camera, and
    // false for "no".
    const CameraInfo& camera_;
    Main shell_;
    QQmlEngine& engine_;
    QQuickWindow& window_;
    std::function<void()> root_shown_;
    QElapsedTimer started_;
    StallWatch* stall_watch_;
    Handle stall_watch_end_;
    // This pointer and those below are empty until start() reaches them, so the destructor also
    // works after a view that failed to load.
    std::unique_ptr<QQuickItem> root_;
    std::unique_ptr<FirstHomeFrame> first_home_frame_;
    std::unique_ptr<ScriptGarbage> script_garbage_;
    std::unique_ptr<ScreenCycle> cycle_;
    bool tour_ok_ = true;
    std::unique_ptr<Tour> tour_;
    std::unique_ptr<StraightToGame> straight_to_game_;
    std::unique_ptr<StartupSequence> startup_;
};

// C linkage keeps the symbol's name plain, so that a lookup of PIB_MODULE_START finds it. A
// request for help and a faulty option both end in a line on stderr and null, before any service
// is built.
extern "C" Q_DECL_EXPORT PibModule* pib_module_start(const PibModuleHost* host)
{
    QStringList args;
    for (int i = 0; i < host->argc; ++i)
        args << QString::fromLocal8Bit(host->argv[i]);
    ConfigParse parsed = parse_config(args, QProcessEnvironment::systemEnvironment());
    if (parsed.help || !parsed.error.isEmpty()) {
        std::fprintf(stderr, "pibapp: %s\n", qPrintable(parsed.error.isEmpty() ? QStringLiteral("--help") : parsed.error));
        return nullptr;
    }
    // If start() fails, the unique_ptr deletes the module and its destructor undoes what was
    // already set on the engine. On success the caller takes over the pointer and must give it
    // back to pib_module_finish.
    auto module = std::make_unique<PibModule>(*host, std::move(parsed.config));
    if (!module->start(host->content))
        return nullptr;
    return module.release();
}

extern "C" Q_DECL_EXPORT void pib_module_warm_up()
{
    // The home screen's labels: the buttons' 34 px and the captions' 28 px.
    TextFit::load_fonts({28, 34});
}

// Does not free the module; pib_module_finish must still be called with the same pointer.
extern "C" Q_DECL_EXPORT void pib_module_quit(PibModule* module)
{
    module->quit();
}

extern "C" Q_DECL_EXPORT int pib_module_finish(PibModule* module, int loop_status)
{
    // Read before the delete, because the result of the tour is kept in the module.
    const int status = module->finish(loop_status);
    delete module;
    return status;
}
