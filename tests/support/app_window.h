#pragma once

#include "core/catalogue/catalogue.h"
#include "core/global_object.h"
#include "platform/browser.h"
#include "platform/camera_info.h"
#include "platform/file_area.h"
#include "platform/http.h"
#include "platform/lifecycle.h"
#include "platform/manual_clock.h"
#include "platform/stage.h"
#include "screens/screen_factory.h"
#include "shell/main_shell.h"
#include "support/scripted_monitor.h"
#include "support/shell_window.h"

#include <QFile>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QtTest>
#include <functional>
#include <memory>

// The app's window offscreen with the app's own screens (app_screens) on the shipped bundle
// (PIB_DATA_DIR, which the including test defines), a storage folder of its own, scripted
// monitors reporting online, a manual clock and a recording browser. A test adds what its
// screens need (a gate, spoken names, cameras) to their services before it opens one.
struct AppWindow {
    QTemporaryDir storage;
    ScriptedMonitors monitors;
    GlobalObject global{monitors.factory()};
    Files files{FileArea(QStringLiteral(PIB_DATA_DIR), false), FileArea(storage.path(), true)};
    Http http{10000};
    ManualClock clock;
    FixedCameraInfo camera{true};
    RecordingBrowser browser;
    ManualLifecycle lifecycle;
    Stage stage;
    std::unique_ptr<Main> shell;
    QQmlApplicationEngine engine;
    QQuickWindow* window = nullptr;

    static inline const QUrl NOWHERE{QStringLiteral("http://127.0.0.1:1/")};

    ScreenServices services()
    {
        return ScreenServices{global, files, http, clock, camera, NOWHERE, stage, {}, browser, monitors.factory(),
                              QUrl(QStringLiteral("http://127.0.0.1:1/brand/"))};
    }
    // The shell on the screen, in the language; shell_gate: the gate the shell draws.
    bool open(const QString& screen, const QString& language, const ScreenServices& screens,
              GrownUpsGate* shell_gate = nullptr)
    {
        shell = std::make_unique<Main>(Main::Services{global, lifecycle, nullptr, "", app_screens(screens),
                                                      GlobalObject::Setup{storage.path(), "Android", NOWHERE, NOWHERE},
                                                      shell_gate});
        window = open_shell_window(engine, *shell, stage);
        if (!window)
            return false;
        shell->init([&](Main& m) {
            monitors.last()->report(true);
            m.set_language_texts(texts("en"), texts("cy"));
            global.save_language(language);
            m.update_lang();
            m.change_screen(screen);
        });
        settle();
        return shell->current_slug() == screen;
    }
    // Ends the app through its exit teardown. A test whose own members the screens use calls
    // it from its destructor, before they go.
    void close_app()
    {
        if (shell)
            shell->clean_up();
    }
    ~AppWindow() { close_app(); }

    static QDomDocument texts(const QString& language)
    {
        QFile f(QStringLiteral(PIB_DATA_DIR "/xml/language_") + language + ".xml");
        return f.open(QIODevice::ReadOnly) ? Catalogue::parse(f.readAll()) : QDomDocument();
    }
    template <typename S>
    S* current() const
    {
        return qobject_cast<S*>(shell->current_screen());
    }
    // The nth visible item of that name (under from, else the window).
    QQuickItem* find(const QString& name, QQuickItem* from = nullptr, int nth = 0) const
    {
        return visible_item(from ? from : window->contentItem(), name, nth);
    }
    void tap(QQuickItem* item)
    {
        QVERIFY(item);
        QTest::mouseClick(window, Qt::LeftButton, {}, item->mapToScene({item->width() / 2, item->height() / 2}).toPoint());
        settle();
    }
    void tap(const QString& name, QQuickItem* from = nullptr, int nth = 0)
    {
        QQuickItem* item = find(name, from, nth);
        QVERIFY2(item, qPrintable(name));
        tap(item);
    }
    void back_key()
    {
        shell->on_key_down(Qt::Key_Escape, 0);
        settle();
    }
    static void settle() { QTest::qWait(20); }
};
