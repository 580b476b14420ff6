#include "core/catalogue/catalogue.h"
#include "core/names/name_cache.h"
#include "core/names/spoken_names.h"
#include "platform/audio/recording_audio.h"
#include "platform/file_area.h"
#include "platform/manual_clock.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

// The names of catalogues that came from the server, recorded on the device: with the real
// espeak-ng, and with small stand-in programs for each of its bounds (time, bytes, count).
class TestNameCache : public QObject {
    Q_OBJECT

    struct World {
        // The directories come first because files is built from their paths. The bundle stays
        // empty, so the only names to record are those a test stores.
        QTemporaryDir bundle_dir;
        QTemporaryDir storage_dir;
        QTemporaryDir tools;
        ManualClock clock;
        Files files{FileArea(bundle_dir.path(), false), FileArea(storage_dir.path(), true)};

        // A stored game list of these names (newer than any shipped one).
        void store_games(const QStringList& names, const QString& language = "en") const
        {
            QString xml = "<games><timestamp>5</timestamp>";
            for (const QString& name : names)
                xml += "<game><game_type>internal</game_type><game_name>" + name.toHtmlEscaped() +
                       "</game_name><game_desc>d</game_desc><game_img></game_img><game_url>drumkit</game_url>"
                       "<android_url>drumkit</android_url></game>";
            QVERIFY(files.storage.write("xml/game_" + language + ".xml", (xml + "</games>").toUtf8()));
        }
        // A stand-in speech program: a script of the test's own, run with the app's arguments.
        QString program(const QString& name, const QString& body) const
        {
            const QString path = tools.filePath(name);
            QFile f(path);
            if (!f.open(QIODevice::WriteOnly))
                return {};
            // The loop remembers the previous argument and takes the one after -w as $out: for "-w
            // /x/a" it sets out=/x/a. The body that follows can then write its sound there.
            f.write("#!/bin/sh\nout=\nprev=\nfor a in \"$@\"; do [ \"$prev\" = -w ] && out=$a; prev=$a; done\n" + body.toUtf8());
            // Closed before it is used, since Linux refuses to execute a file that is still open
            // for writing.
            f.close();
            f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
            return path;
        }
        // Runs the cache to its end; the clock moves by step while recordings go on.
        int run(NameCache& cache, int step = 0)
        {
            // Attached before run(), because a cache with nothing to do may finish inside the
            // call; the loop is then skipped.
            QSignalSpy done(&cache, &NameCache::finished);
            cache.run();
            // At most 400 waits of 50 ms, about 20 seconds of real time. With a step of 1000 the
            // manual clock can cover 400 seconds meanwhile. The result is the count carried by the
            // signal, or -1 if it never came.
            for (int i = 0; i < 400 && done.isEmpty(); ++i) {
                done.wait(50);
                if (step)
                    clock.advance(step);
            }
            return done.isEmpty() ? -1 : done.first().first().toInt();
        }
        bool recorded(const QString& language, const QString& text) const
        {
            return files.storage.exists(SpokenNames::cache_path(SpokenNames::key(language, text)));
        }
        // Lists hidden files too, so that a partial recording can't go unnoticed under a dotted
        // name.
        QStringList left() const { return QDir(files.storage.path("names")).entryList(QDir::Files | QDir::Hidden); }
    };

    static QString espeak()
    {
        return QStandardPaths::findExecutable("espeak-ng");
    }
    static QByteArray small_wav()
    {
        QFile f(QStringLiteral(PIB_DATA_DIR "/") + SpokenNames::bundle_path(SpokenNames::key("en", "Songs")));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

private slots:
    // Catalogue text is spoken as it stands, never run: it goes on the program's standard
    // input, so neither a shell nor the program's options can read it.
    void hostile_names_are_only_spoken()
    {
        QVERIFY2(!espeak().isEmpty(), "espeak-ng is missing: run tools/install-deps.sh");
        World w;
        // This file appears only if some name is run by a shell or read as an option; the check
        // below expects it to be missing.
        const QString planted = w.tools.filePath("planted");
        const QStringList names{"Hop Frog", "$(touch " + planted + ")", "`touch " + planted + "`; rm -rf ~",
                                "-w " + planted, "--stdout > " + planted, "Cân\nNewydd", "[[h@l'oU]] ' \" ; |"};
        w.store_games(names);
        NameCache cache({w.clock, w.files, espeak()});
        // All seven must be recorded: an odd name may not be skipped or stop the ones after it.
        QCOMPARE(w.run(cache), names.size());
        for (const QString& name : names)
            QVERIFY2(w.recorded("en", name), qPrintable(name));
        QVERIFY(!QFile::exists(planted));
        QVERIFY(QDir::home().exists());

        // The app says them.
        RecordingAudio audio(w.files.bundle, w.clock);
        SpokenNames spoken({audio, w.clock, w.files.bundle, w.files.storage});
        QObject card;
        QVERIFY(spoken.say_first(&card, "en", "Hop Frog"));

        // A later start records nothing again, and a catalogue that drops a name drops its
        // recording; what a killed run left goes too.
        QVERIFY(w.files.storage.write("names/en-0000000000000000.wav.record", "half"));
        w.store_games({"Hop Frog"});
        NameCache again({w.clock, w.files, espeak()});
        // Nothing new is recorded, as the one remaining name still has its file. The six dropped
        // names and the half file must be gone afterwards.
        QCOMPARE(w.run(again), 0);
        QCOMPARE(w.left(), QStringList{SpokenNames::key("en", "Hop Frog") + ".wav"});
    }

    void the_program_gets_the_apps_arguments_and_the_text_on_its_input()
    {
        World w;
        const QString log = w.tools.filePath("log");
        QFile wav(w.tools.filePath("wav"));
        QVERIFY(wav.open(QIODevice::WriteOnly));
        wav.write(small_wav());
        wav.close();
        // Logs each argument on a line of its own, then whatever comes on standard input, then
        // delivers a real sound so that the recording counts.
        const QString program = w.program("speak", "printf '%s\\n' \"$@\" > " + log + "\ncat >> " + log + "\ncp " +
                                                       w.tools.filePath("wav") + " \"$out\"\n");
        w.store_games({"Pwll\tNewydd"}, "cy");
        NameCache cache({w.clock, w.files, program});
        QCOMPARE(w.run(cache), 1);
        QFile f(log);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QStringList lines = QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts);
        const QString part = w.files.storage.path(SpokenNames::cache_path(SpokenNames::key("cy", "Pwll Newydd")) + ".record");
        // The program is told to write to the .record path, not the final one. The text comes
        // last, from the input, with its tab already turned into a single space.
        QCOMPARE(lines, NameCache::arguments("cy", part) << "Pwll Newydd");
    }

    void bounds_data()
    {
        QTest::addColumn<QString>("body");        // the stand-in program, after $out is known
        QTest::addColumn<QStringList>("games");
        QTest::addColumn<int>("step");            // clock step while waiting
        QTest::addColumn<QString>("limit");
        QTest::addColumn<QStringList>("kept");
        const QString copy = "cp \"$WAV\" \"$out\"\n";
        // With exec the sleep replaces the shell, so stopping the program stops the sleep as well
        // and no child is left running.
        QTest::newRow("one recording's time") << "exec sleep 30\n" << QStringList{"Slow"} << 1000 << "recording" << QStringList{};
        // The sound is already written when the program hangs, yet nothing is kept: a recording
        // counts only once its program has ended.
        QTest::newRow("the run's time") << copy + "exec sleep 30\n" << QStringList{"A", "B"} << 1000 << "run" << QStringList{};
        QTest::newRow("one recording's bytes") << "head -c 3000000 /dev/zero > \"$out\"\n" << QStringList{"Big"} << 0 << ""
                                               << QStringList{};
        QTest::newRow("the cache's bytes") << copy << QStringList{"A", "B", "C"} << 0 << "cache" << QStringList{"A"};
        QTest::newRow("not a sound") << "echo RIFF > \"$out\"\n" << QStringList{"Odd"} << 0 << "" << QStringList{};
        // A complete sound is still thrown away if the program exits with an error.
        QTest::newRow("a failed recording") << copy + "exit 3\n" << QStringList{"Fails"} << 0 << "" << QStringList{};
        QTest::newRow("how many names") << copy << QStringList{"A", "B", "C", "D"} << 0 << "names" << QStringList{"A", "B"};
        // 150 characters as written. The long name is passed over, and the run goes on to the
        // short one.
        QTest::newRow("a long name") << copy << QStringList{QString("Long ").repeated(30), "Short"} << 0 << ""
                                     << QStringList{"Short"};
    }
    void bounds()
    {
        QFETCH(QString, body);
        QFETCH(QStringList, games);
        QFETCH(int, step);
        QFETCH(QString, limit);
        QFETCH(QStringList, kept);
        World w;
        QFile wav(w.tools.filePath("small.wav"));
        QVERIFY(wav.open(QIODevice::WriteOnly));
        const QByteArray small = small_wav();
        wav.write(small);
        wav.close();
        qputenv("WAV", wav.fileName().toLocal8Bit());
        w.store_games(games);
        NameCache::Limits limits;
        limits.recording_ms = 2000;
        limits.run_ms = 60000;
        if (limit == "run")
            limits.recording_ms = 100000; // the run's own bound ends it
        if (limit == "cache")
            limits.cache_bytes = small.size() + small.size() / 2;
        if (limit == "names")
            limits.names = 2;
        NameCache cache({w.clock, w.files, w.program("speak", body), limits});
        QCOMPARE(w.run(cache, step), int(kept.size()));
        QStringList files;
        for (const QString& name : kept)
            files << SpokenNames::key("en", name) + ".wav";
        // The directory is listed by file name, and the keys don't follow the order of the names.
        files.sort();
        QCOMPARE(w.left(), files);
        if (limit == "run")
            QVERIFY(w.clock.now_ms() >= limits.run_ms);
        qunsetenv("WAV");
    }

    void without_a_program_names_stay_silent_data()
    {
        QTest::addColumn<QString>("program");
        QTest::newRow("none") << "";
        QTest::newRow("gone") << "/nonexistent/espeak-ng";
    }
    void without_a_program_names_stay_silent()
    {
        QFETCH(QString, program);
        World w;
        w.store_games({"Hop Frog", "Leap Frog"});
        NameCache cache({w.clock, w.files, program});
        // Zero and not -1: the cache still has to signal that it finished, even when no program
        // can be started.
        QCOMPARE(w.run(cache), 0);
        QVERIFY(w.left().isEmpty());
        QVERIFY(!cache.running());
    }
};

QTEST_GUILESS_MAIN(TestNameCache)
#include "test_name_cache.moc"
