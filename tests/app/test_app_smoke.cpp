#include "platform/key_value_store.h"
#include "support/test_server.h"

#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

// The real program, headless: quits through its teardown and leaves a screenshot.
class TestAppSmoke : public QObject {
    Q_OBJECT

    int run_app(const QStringList& args, QString* err = nullptr)
    {
        QProcess app;
        app.start(PIBAPP_BIN, args);
        if (!app.waitForFinished(60000)) {
            app.kill();
            return -1;
        }
        if (err)
            *err = QString::fromUtf8(app.readAllStandardError());
        return app.exitStatus() == QProcess::NormalExit ? app.exitCode() : -2;
    }

private slots:
    void quits_cleanly_with_a_screenshot()
    {
        QTemporaryDir storage;
        const QString png = storage.filePath("shot.png");
        const QStringList offline{"--storage-dir", storage.path(), "--content-url", "http://127.0.0.1:1/",
                                  "--analytics-url", ""};
        QString err;
        // First start: the language box waits for a choice.
        QCOMPARE(run_app(offline + QStringList{"--quit-after", "300", "--screenshot", png}, &err), 0);
        QVERIFY2(err.contains("[Main clean_up]"), qPrintable(err));
        QVERIFY(!err.contains("current_screen:"));
        const QImage shot(png);
        QVERIFY(!shot.isNull());
        QCOMPARE(shot.size(), QSize(640, 960));
        KeyValueStore settings(storage.path(), "pibapp_settings");
        QCOMPARE(settings.value("first_load"), QString("0"));
        QVERIFY(settings.contains("language"));

        // With a stored choice, offline: home once the monitor reports the server unreachable.
        settings.set("language", "en");
        QVERIFY(settings.flush());
        QCOMPARE(run_app(offline + QStringList{"--quit-after", "4000"}, &err), 0);
        QVERIFY2(err.contains("current_screen: screen_intro"), qPrintable(err));
    }

    void help_and_bad_options()
    {
        QCOMPARE(run_app({"--help"}), 0);
        QString err;
        QCOMPARE(run_app({"--timeout-ms", "never"}, &err), 1);
        QVERIFY(err.contains("timeout-ms"));
    }
};

QTEST_GUILESS_MAIN(TestAppSmoke)
#include "test_app_smoke.moc"
