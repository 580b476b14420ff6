#include "core/offline/kept_songs.h"
#include "platform/file_area.h"
#include "platform/key_value_store.h"
#include "support/test_server.h"

#include <QDir>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

// The real program, headless: quits through its teardown and leaves a screenshot.
class TestAppSmoke : public QObject {
    Q_OBJECT

    int run_app(const QStringList& args, QString* err = nullptr,
                const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment(), QString* out = nullptr)
    {
        QProcess app;
        app.setProcessEnvironment(env);
        app.start(PIBAPP_BIN, args);
        if (!app.waitForFinished(60000)) {
            app.kill();
            return -1;
        }
        if (err)
            *err = QString::fromUtf8(app.readAllStandardError());
        if (out)
            *out = QString::fromUtf8(app.readAllStandardOutput());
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
        // An e-mail photo left by an earlier run goes at start; other pictures stay.
        QVERIFY(write_file(storage.path(), "img/kelpo_123.jpg", "x"));
        QVERIFY(write_file(storage.path(), "img/vid_rain.jpg", "x"));
        // First start: the language box waits for a choice.
        QCOMPARE(run_app(offline + QStringList{"--quit-after", "300", "--screenshot", png}, &err), 0);
        QVERIFY(!QFile::exists(storage.filePath("img/kelpo_123.jpg")));
        QVERIFY(QFile::exists(storage.filePath("img/vid_rain.jpg")));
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
        QVERIFY2(err.contains("home screen drawn: "), qPrintable(err));
    }

    // Kept songs that no video catalogue on the device lists go once the start is home: by the
    // shipped catalogues first, then by stored ones that dropped a song.
    void kept_songs_the_catalogues_dropped_go_at_the_start()
    {
        QTemporaryDir storage;
        FileArea area(storage.path(), true);
        KeyValueStore settings(storage.path(), "pibapp_settings");
        settings.set("language", "en");
        QVERIFY(settings.flush());
        const QString sea = "http://127.0.0.1:8765/video/android/sea.mp4";       // shipped lists name it
        const QString counting = "http://127.0.0.1:8765/video/android/counting.mp4";
        const QString gone = "http://127.0.0.1:8765/video/android/gone.mp4";     // no list does
        QJsonArray rows;
        int seq = 0;
        for (const QString& address : {sea, counting, gone}) {
            rows.append(QJsonObject{{"address", address}, {"total", 3}, {"seq", ++seq}, {"whole", true}});
            QVERIFY(area.write(KeptSongs::file_for(address), "mp4"));
        }
        QVERIFY(area.write(KeptSongs::INDEX, QJsonDocument(QJsonObject{{"songs", rows}}).toJson()));
        const QStringList offline{"--storage-dir", storage.path(), "--content-url", "http://127.0.0.1:1/",
                                  "--analytics-url", "", "--quit-after", "4000"};
        QString err;
        QCOMPARE(run_app(offline, &err), 0);
        QVERIFY2(err.contains("[KeptSongs] no longer in the catalogues, removed: " + gone), qPrintable(err));
        QCOMPARE(area.size(KeptSongs::file_for(gone)), -1);
        QCOMPARE(area.size(KeptSongs::file_for(sea)), 3);
        QCOMPARE(area.size(KeptSongs::file_for(counting)), 3);

        // The stored lists of both languages, newer, without the sea song.
        for (const char* name : {"xml/en-vod.xml", "xml/cy-vod.xml"})
            QVERIFY(area.write(name, "<videos><timestamp>50</timestamp><show name=\"s\"><video><video_title>c</video_title>"
                                     "<video_link>/video/song_rain.mp4</video_link><video_link_android>" +
                                         counting.toUtf8() + "</video_link_android></video></show></videos>"));
        QCOMPARE(run_app(offline, &err), 0);
        QVERIFY2(err.contains("[KeptSongs] no longer in the catalogues, removed: " + sea), qPrintable(err));
        QCOMPARE(area.size(KeptSongs::file_for(sea)), -1);
        QCOMPARE(area.size(KeptSongs::file_for(counting)), 3);
    }

    void tour_writes_every_screen_in_both_languages()
    {
        QTemporaryDir storage;
        const QString dir = storage.filePath("tour");
        QString err;
        const int status = run_app({"--storage-dir", storage.path(), "--content-url", "http://127.0.0.1:1/",
                                    "--analytics-url", "", "--tour", dir, "--tour-settle", "50"},
                                   &err);
        // Every label at every stop is drawn in the app's font, every letter from it, and the
        // labels of one kind (by their names) at one size, in both languages and on every screen.
        QVERIFY2(!err.contains("label not in the app's font"), qPrintable(err));
        QVERIFY2(!err.contains("labels of one kind at different sizes"), qPrintable(err));
        QCOMPARE(status, 0);
        QStringList expected;
        for (const char* lang : {"cy", "en"}) {
            for (const char* screen : {"screen_intro", "screen_selection_game", "screen_selection_video",
                                       "screen_video", "screen_photo", "screen_selection_story"})
                expected << QString("%1-%2.png").arg(screen, lang);
            // The photo booth (with the test camera) once more, with a photo and stickers, then
            // its share options, the saved notice and the e-mail form, filled in and failed.
            for (const char* pose : {"stickers", "options", "saved", "email", "email-failed"})
                expected << QString("screen_photo-%1-%2.png").arg(pose, lang);
            // The video screen's question for a song with no picture by the deadline.
            expected << QString("screen_video-paused-%1.png").arg(lang);
            expected << QString("screen_video-stuck-%1.png").arg(lang);
            // The video list keeping songs on the device, and asking for room.
            for (const char* pose : {"keeping", "full"})
                expected << QString("screen_selection_video-%1-%2.png").arg(pose, lang);
            // The home screen's sign-in: the dialog empty and with an error, then signed in.
            for (const char* pose : {"signin", "signin-error", "signedin"})
                expected << QString("screen_intro-%1-%2.png").arg(pose, lang);
            // The grown-ups' gate before a book's store page, and after a wrong answer.
            for (const char* pose : {"gate", "gate-wrong"})
                expected << QString("screen_selection_story-%1-%2.png").arg(pose, lang);
            // The game host once per built game, on a 4:3 tablet too, and in the first language
            // in play.
            for (const char* game : {"wackaweed", "ballGame", "drumkit", "musicalPond", "presentersComposer"}) {
                expected << QString("screen_game-%1-%2.png").arg(game, lang);
                expected << QString("screen_game-%1-1024x768-%2.png").arg(game, lang);
                if (QString(lang) == "cy")
                    expected << QString("screen_game-%1-play-cy.png").arg(game);
            }
        }
        // The launcher's splash, before the app has loaded.
        expected << "splash.png";
        expected.sort();
        QCOMPARE(QDir(dir).entryList(QDir::Files, QDir::Name), expected);
        QCOMPARE(QImage(dir + "/screen_intro-en.png").size(), QSize(640, 960));
        // The tablet's pictures at its size; the window is the tour's own again after them. (So
        // short a settle may catch the host before its turn to landscape: the long side first.)
        auto sides = [&](const QString& png) {
            const QSize size = QImage(dir + "/" + png).size();
            return QSize(std::max(size.width(), size.height()), std::min(size.width(), size.height()));
        };
        QCOMPARE(sides("screen_game-drumkit-1024x768-cy.png"), QSize(1024, 768));
        QCOMPARE(sides("screen_game-drumkit-cy.png"), QSize(960, 640));
        QCOMPARE(sides("screen_game-ballGame-en.png"), QSize(960, 640));
        QCOMPARE(sides("screen_selection_story-en.png"), QSize(960, 640));
        // Each photo booth run saves its photo into the tour's own gallery.
        QCOMPARE(QDir(dir + "/gallery").entryList({"Pib-*.jpg"}, QDir::Files).size(), 2);
        // The tour leaves the stored language as it found it.
        QCOMPARE(KeyValueStore(storage.path(), "pibapp_settings").value("language"), QString("cy"));
    }

    void help_and_bad_options()
    {
        QString out;
        QCOMPARE(run_app({"--help"}, nullptr, QProcessEnvironment::systemEnvironment(), &out), 0);
        QVERIFY2(out.startsWith("Usage: pibapp [options]\n"), qPrintable(out.section('\n', 0, 0)));
        // Without any display.
        QProcessEnvironment bare = QProcessEnvironment::systemEnvironment();
        for (const char* var : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
            bare.remove(var);
        QCOMPARE(run_app({"--help"}, nullptr, bare), 0);
        QString err;
        // A bundle folder that is not there is refused before any window (there is no display).
        QTemporaryDir storage;
        const QString nowhere = storage.filePath("no-bundle");
        QCOMPARE(run_app({"--bundle-dir", nowhere, "--storage-dir", storage.path()}, &err, bare), 1);
        QVERIFY2(err.contains("--bundle-dir: no such folder: " + nowhere), qPrintable(err));
        QProcessEnvironment bundle_env = bare;
        bundle_env.insert("PIBAPP_BUNDLE_DIR", nowhere);
        QCOMPARE(run_app({"--storage-dir", storage.path()}, &err, bundle_env), 1);
        QVERIFY2(err.contains("PIBAPP_BUNDLE_DIR: --bundle-dir: no such folder"), qPrintable(err));
        QCOMPARE(run_app({"--deadline-ms", "0"}, &err, bare), 1);
        QVERIFY(err.contains("deadline-ms"));
        QCOMPARE(run_app({"--timeout-ms", "never"}, &err), 1);
        QVERIFY(err.contains("timeout-ms"));
    }
};

QTEST_GUILESS_MAIN(TestAppSmoke)
#include "test_app_smoke.moc"
