#include "controls/simple_message_box.h"
#include "core/screen_constants.h"
#include "platform/analytics.h"
#include "platform/lifecycle.h"
#include "platform/stage.h"
#include "screens/standin/stand_in_screen.h"
#include "shell/main_shell.h"
#include "support/scripted_monitor.h"

#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include "support/shell_window.h"

#include <QtTest>

using namespace ScreenConstants;

// The real window, offscreen, with the stand-in screens.
template <class Lifecycle>
struct ShellWindow {
    explicit ShellWindow(QString maker = "Android") : manufacturer(std::move(maker)) {}
    QString manufacturer;
    QTemporaryDir dir;
    ScriptedMonitors monitors;
    GlobalObject global{monitors.factory()};
    Lifecycle lifecycle;
    Stage stage;
    Main shell{Main::Services{global, lifecycle, nullptr, "", stand_in_screens(),
                              GlobalObject::Setup{dir.path(), manufacturer, QUrl(), QUrl()}}};
    QQmlApplicationEngine engine;
    QQuickWindow* window = nullptr;

    bool open()
    {
        window = open_shell_window(engine, shell, stage);
        return window;
    }
    struct Parts {
        GlobalObject& global;
        Lifecycle& lifecycle;
        Main& shell;
        QQuickWindow* window;
    };
    Parts parts() { return {global, lifecycle, shell, window}; }
};

// Walked by taps and keys.
class TestShellView : public QObject {
    Q_OBJECT

    QQuickItem* find(QQuickWindow* window, const QString& name) { return visible_item(window->contentItem(), name); }
    void tap(QQuickWindow* window, const QString& name)
    {
        QQuickItem* item = find(window, name);
        QVERIFY2(item, qPrintable(name));
        const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
        QTest::mouseClick(window, Qt::LeftButton, {}, centre.toPoint());
    }

private slots:
    // The stage shows itself with its first box or screen and stays shown: no frame of a bare
    // stage, and none of the window's own colour between the start-up's boxes.
    void stage_shows_with_its_first_box_or_screen()
    {
        for (const bool box_first : {true, false}) {
            ShellWindow<ManualLifecycle> w;
            QVERIFY(w.open());
            auto [global, lifecycle, shell, window] = w.parts();
            auto* stage = window->findChild<QQuickItem*>("shell_stage");
            QVERIFY(stage);
            QVERIFY(!stage->isVisible());
            QObject box;
            shell.init([&](Main& m) {
                m.set_language_texts({}, {});
                m.update_lang();
                if (box_first)
                    m.set_update_msg(&box);
                else
                    m.change_screen(SCREEN_INTRO);
            });
            QVERIFY(stage->isVisible());
            if (box_first) {
                shell.set_update_msg(nullptr);
                QVERIFY(stage->isVisible());
            }
        }
    }

    void walk_the_stand_ins()
    {
        ShellWindow<ManualLifecycle> w;
        QVERIFY(w.open());
        auto [global, lifecycle, shell, window] = w.parts();
        QCOMPARE(window->size(), QSize(640, 960));

        shell.init([](Main& m) {
            m.set_language_texts({}, {});
            m.update_lang();
            m.change_screen(SCREEN_INTRO);
        });
        QVERIFY(find(window, "language_toggle"));
        QPointer<Screen> home = shell.current_screen();

        tap(window, "way_" + SCREEN_SELECTION_VIDEO);
        QCOMPARE(shell.current_slug(), SCREEN_SELECTION_VIDEO);
        QVERIFY(!find(window, "language_toggle"));
        tap(window, "way_" + SCREEN_VIDEO);
        QCOMPARE(shell.current_slug(), SCREEN_VIDEO);
        tap(window, "back");
        QCOMPARE(shell.current_slug(), SCREEN_SELECTION_VIDEO);
        tap(window, "way_" + SCREEN_INTRO);
        QCOMPARE(shell.current_slug(), SCREEN_INTRO);

        tap(window, "language_toggle");
        QCOMPARE(global.language(), QString("en"));

        // A screen left behind is deleted once the event loop has run.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(home.isNull());

        shell.clean_up();
        QCOMPARE(lifecycle.exit_calls, 1);
    }

    // The first screen's view is made at once, in the splash's place; a later one across
    // frames: the switch itself returns with the view still to come.
    void later_screens_are_made_across_frames()
    {
        ShellWindow<ManualLifecycle> w;
        QVERIFY(w.open());
        auto [global, lifecycle, shell, window] = w.parts();
        auto* loader = window->findChild<QQuickItem*>("screen_loader");
        QVERIFY(loader);
        shell.init([](Main& m) {
            m.set_language_texts({}, {});
            m.update_lang();
            m.change_screen(SCREEN_INTRO);
        });
        QCOMPARE(loader->property("status").toInt(), 1); // ready
        QVERIFY(loader->property("item").value<QObject*>());

        shell.change_screen(SCREEN_SELECTION_GAME);
        QCOMPARE(loader->property("status").toInt(), 2); // loading
        QTRY_COMPARE(loader->property("status").toInt(), 1);
        QVERIFY(find(window, "way_" + SCREEN_GAME));
    }

    // What a screen's views leave to the script engine is collected once the next screen is
    // drawn, not when the engine's own limits are reached: a script-owned object no one holds
    // goes after the frame that follows a screen change, and not before it.
    void script_garbage_after_the_next_frame()
    {
        ShellWindow<ManualLifecycle> w;
        QVERIFY(w.open());
        auto [global, lifecycle, shell, window] = w.parts();
        shell.init([](Main& m) {
            m.set_language_texts({}, {});
            m.update_lang();
            m.change_screen(SCREEN_INTRO);
        });
        QTest::qWait(50);
        QPointer<QObject> junk = new QObject;
        QJSEngine::setObjectOwnership(junk, QJSEngine::JavaScriptOwnership);
        w.engine.newQObject(junk);
        shell.change_screen(SCREEN_SELECTION_VIDEO);
        QVERIFY(junk);
        QTRY_VERIFY(junk.isNull());
    }

    // Qt's key events through the real lifecycle: Escape walks back, then closes on home.
    void escape_walks_back_on_android()
    {
        ShellWindow<QtLifecycle> w;
        QVERIFY(w.open());
        auto [global, lifecycle, shell, window] = w.parts();
        shell.init([](Main& m) { m.change_screen(SCREEN_SELECTION_GAME); });
        tap(window, "way_" + SCREEN_GAME);
        QCOMPARE(shell.current_slug(), SCREEN_GAME);
        QTest::keyClick(window, Qt::Key_Escape);
        QCOMPARE(shell.current_slug(), SCREEN_SELECTION_GAME);
        QTest::keyClick(window, Qt::Key_Escape);
        QCOMPARE(shell.current_slug(), SCREEN_INTRO);
        QVERIFY(!shell.cleaned_up());
        QTest::keyClick(window, Qt::Key_Escape);
        QVERIFY(shell.cleaned_up());
    }

    // On a desktop Escape walks back as well, but the home screen stays open. A focused text
    // field keeps Escape, unless a box is shown: then the box closes and the text stays.
    void escape_walks_back_on_a_desktop()
    {
        ShellWindow<QtLifecycle> w("Linux");
        QVERIFY(w.open());
        auto [global, lifecycle, shell, window] = w.parts();
        shell.init([](Main& m) { m.change_screen(SCREEN_SELECTION_GAME); });
        QCOMPARE(global.platform(), GlobalObject::IOS);
        tap(window, "way_" + SCREEN_GAME);
        QTest::keyClick(window, Qt::Key_Escape);
        QCOMPARE(shell.current_slug(), SCREEN_SELECTION_GAME);
        QTest::keyClick(window, Qt::Key_Escape);
        QCOMPARE(shell.current_slug(), SCREEN_INTRO);
        QTest::keyClick(window, Qt::Key_Escape);
        QCOMPARE(shell.current_slug(), SCREEN_INTRO);
        QVERIFY(!shell.cleaned_up());

        QQmlComponent field(&w.engine);
        field.setData("import QtQuick\nTextInput { width: 200; height: 40 }", QUrl());
        std::unique_ptr<QQuickItem> input(qobject_cast<QQuickItem*>(field.create()));
        QVERIFY(input);
        input->setParentItem(window->contentItem());
        input->forceActiveFocus();
        QTRY_VERIFY(input->hasActiveFocus());
        SimpleMessageBox box;
        box.show_message("Logio mewn", "", "Na", "Ydw");
        QTest::keyClick(window, 'a');
        QTest::keyClick(window, Qt::Key_Escape);
        QVERIFY(!box.shown());
        QTest::keyClick(window, Qt::Key_Escape);
        QCOMPARE(input->property("text").toString(), QString("a"));
        QCOMPARE(shell.current_slug(), SCREEN_INTRO);
    }

    // Typed characters are never the back key, and a focused text field keeps its keys.
    void typed_keys_stay_keys()
    {
        ShellWindow<QtLifecycle> w;
        QVERIFY(w.open());
        auto [global, lifecycle, shell, window] = w.parts();
        shell.init([](Main& m) { m.change_screen(SCREEN_INTRO); });
        QTest::keyClick(window, '^');
        QVERIFY(!shell.cleaned_up());

        QQmlComponent field(&w.engine);
        field.setData("import QtQuick\nTextInput { width: 200; height: 40 }", QUrl());
        auto* input = qobject_cast<QQuickItem*>(field.create());
        QVERIFY(input);
        input->setParentItem(window->contentItem());
        input->forceActiveFocus();
        QTRY_VERIFY(input->hasActiveFocus());
        for (const char c : {'a', '^', 'b'})
            QTest::keyClick(window, c);
        QTest::keyClick(window, Qt::Key_Escape);
        QCOMPARE(input->property("text").toString(), QString("a^b"));
        QCOMPARE(shell.current_slug(), SCREEN_INTRO);
        QVERIFY(!shell.cleaned_up());

        input->setFocus(false);
        delete input;
        QTest::keyClick(window, Qt::Key_Escape);
        QVERIFY(shell.cleaned_up());
    }
};

QTEST_MAIN(TestShellView)
#include "test_shell_view.moc"
