#pragma once

#include "core/global_object.h"
#include "platform/file_area.h"
#include "platform/http.h"
#include "platform/manual_clock.h"
#include "support/open_gate.h"
#include "support/scripted_monitor.h"
#include "support/test_server.h"

#include <QBuffer>
#include <QImage>
#include <QTemporaryDir>

// A screen's surroundings in temporary folders: bundle, storage, the real content server, the
// app state with its scripted app-wide monitor, and a manual clock.
struct ScreenWorld {
    QTemporaryDir bundle_dir;
    QTemporaryDir storage_dir;
    QTemporaryDir content_dir;
    TestServer server{content_dir.path()};
    ScriptedMonitors monitors;
    GlobalObject global{monitors.factory()};
    Files files{FileArea(bundle_dir.path(), false), FileArea(storage_dir.path(), true)};
    Http http{10000};
    ManualClock clock;
    // Off: the screens' own tests; tests/controls/gate has the gate's.
    OpenGate open_gate;

    // Starts the server and the app state in the language; "Apple" gives ios, "Android" android.
    // Returns the app-wide monitor, or nullptr when something did not start.
    ScriptedMonitor* start_world(const QString& language, const QString& manufacturer)
    {
        if (!server.start())
            return nullptr;
        global.init({storage_dir.path(), manufacturer, server.url(), server.url("probe")});
        global.save_language(language);
        return monitors.last();
    }

    static QByteArray png_bytes(const QImage& image)
    {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        return bytes;
    }
};
