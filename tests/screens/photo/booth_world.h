#pragma once

#include "core/catalogue/catalogue.h"
#include "core/global_object.h"
#include "core/sound/sound_control.h"
#include "platform/camera/test_cameras.h"
#include "platform/manual_clock.h"
#include "platform/sound/sound_effects.h"
#include "screens/photo/screen_photo.h"
#include "support/open_gate.h"
#include "support/scripted_monitor.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

// Writes down every interface sound played.
struct HeardSounds : SoundEffects {
    void play(const QString& asset) override { plays << asset; }
    QStringList plays;
};

// The photo booth's surroundings: the app state on a platform, a manual clock, the test cameras
// and the shipped stickers (or a bundle of the test's own).
struct BoothWorld {
    QTemporaryDir storage;
    ScriptedMonitors monitors;
    GlobalObject global{monitors.factory()};
    ManualClock clock;
    TestCameras cameras;
    HeardSounds sounds;
    QString bundle;

    // "Apple" gives ios, "Android" android.
    // start_global: false when a shell starts the app state itself.
    explicit BoothWorld(int camera_count = 2, const QString& manufacturer = "Apple",
                        const QString& bundle_dir = QStringLiteral(PIB_DATA_DIR), bool start_global = true)
        : cameras(clock, camera_count), bundle(bundle_dir)
    {
        if (start_global)
            global.init({storage.path(), manufacturer, QUrl("http://127.0.0.1:1/"), QUrl("http://127.0.0.1:1/")});
        SoundControl::install(&sounds);
    }
    ~BoothWorld() { SoundControl::install(nullptr); }

    OpenGate open_gate;

    std::unique_ptr<ScreenPhoto> make_screen()
    {
        ScreenPhoto::Services services{global, clock, cameras, FileArea(bundle, false)};
        services.gate = &open_gate.gate;
        return std::make_unique<ScreenPhoto>(services);
    }

    static QDomDocument texts(const QString& language)
    {
        QFile f(QStringLiteral(PIB_DATA_DIR "/xml/language_") + language + ".xml");
        return f.open(QIODevice::ReadOnly) ? Catalogue::parse(f.readAll()) : QDomDocument();
    }
};
