/*
 * Checks what GlobalObject and CookieObject keep between runs, and what init() derives from its
 * setup. A restart is played by building a new object on the same temporary folder, so only what
 * was written there carries over. Scripted monitors stand in for the network, which keeps the
 * results independent of the machine's connection.
 */
#include "core/cookie_object.h"
#include "core/global_object.h"
#include "support/scripted_monitor.h"
#include "support/test_server.h"

#include <QTemporaryDir>
#include <QtTest>

class TestGlobalObject : public QObject {
    Q_OBJECT

    static GlobalObject::Setup setup(const QString& dir, const QString& manufacturer = "Debian")
    {
        return {dir, manufacturer, QUrl("http://127.0.0.1:1/"), QUrl("http://127.0.0.1:1/probe")};
    }

private slots:
    void first_start_then_restart()
    {
        QTemporaryDir dir;
        {
            ScriptedMonitors monitors;
            GlobalObject global(monitors.factory());
            QCOMPARE(global.language(), QString("cy"));
            global.init(setup(dir.path()));
            QCOMPARE(global.language(), QString("cy"));
            // Opens the same store separately to see what init() wrote. The language is stored as
            // "" while the object still answers "cy", so the first start does not take over its
            // own stored value; the next start does.
            KeyValueStore written(dir.path(), GlobalObject::SETTINGS_STORE);
            QVERIFY(written.contains("language"));
            QCOMPARE(written.value("language"), QString());
            QCOMPARE(written.value("first_load"), QString("0"));
            // The app-wide monitor is started, persistent, on the probe address.
            QVERIFY(monitors.last());
            QVERIFY(monitors.last()->persistent);
            QCOMPARE(monitors.last()->url, QUrl("http://127.0.0.1:1/probe"));
        }
        {
            // The box was never answered: the stored "" is taken.
            ScriptedMonitors monitors;
            GlobalObject global(monitors.factory());
            global.init(setup(dir.path()));
            QCOMPARE(global.language(), QString());
            global.save_language("en");
        }
        ScriptedMonitors monitors;
        GlobalObject global(monitors.factory());
        // The third start reads the "en" that the second one saved, so a saved language replaces
        // the stored "".
        global.init(setup(dir.path()));
        QCOMPARE(global.language(), QString("en"));
    }

    void manufacturer_decides_platform_data()
    {
        QTest::addColumn<QString>("manufacturer");
        QTest::addColumn<QString>("platform");
        // The platform is "android" when that word occurs anywhere in the manufacturer, in upper
        // or lower case. Everything else gives "ios", including desktop systems and an empty text;
        // the space in "andr oid" breaks the word.
        QTest::newRow("capitals") << "ANDROID" << "android";
        QTest::newRow("lower") << "android" << "android";
        QTest::newRow("mixed, inside") << "Google AnDroid 14" << "android";
        QTest::newRow("apple system") << "iOS" << "ios";
        QTest::newRow("desktop") << "debian" << "ios";
        QTest::newRow("empty") << "" << "ios";
        QTest::newRow("near miss") << "andr oid" << "ios";
    }
    void manufacturer_decides_platform()
    {
        QFETCH(QString, manufacturer);
        QFETCH(QString, platform);
        QTemporaryDir dir;
        ScriptedMonitors monitors;
        GlobalObject global(monitors.factory());
        // Must exist before init(), which is when the platform line is traced.
        TraceCapture traces;
        global.init(setup(dir.path(), manufacturer));
        QCOMPARE(global.platform(), platform);
        QVERIFY(traces.contains("platform: " + platform));
    }

    void user_store()
    {
        QTemporaryDir dir;
        ScriptedMonitors monitors;
        GlobalObject global(monitors.factory());
        // Set beforehand to show whether building a CookieObject touches the username: it stays
        // "kept" without a stored id and is replaced once there is one.
        global.username = "kept";
        {
            CookieObject empty(global, dir.path());
            QCOMPARE(global.username, QString("kept")); // no user_id: unchanged
            QCOMPARE(empty.userid(), QString());
            empty.save_userid("Elin");
        }
        CookieObject again(global, dir.path());
        QCOMPARE(global.username, QString("Elin"));
        QCOMPARE(again.userid(), QString("Elin"));
        // A saved empty id differs from no id at all: it must end with an empty username, whereas
        // the missing id above left the old one in place.
        again.save_userid("");
        CookieObject signed_out(global, dir.path());
        QCOMPARE(signed_out.userid(), QString());
        QCOMPARE(global.username, QString());
    }
};

QTEST_GUILESS_MAIN(TestGlobalObject)
#include "test_global_object.moc"
