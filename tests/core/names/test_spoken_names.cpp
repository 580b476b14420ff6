#include "core/catalogue/catalogue.h"
#include "core/names/name_cache.h"
#include "core/names/spoken_names.h"
#include "platform/audio/recording_audio.h"
#include "platform/file_area.h"
#include "platform/manual_clock.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

// Names said at a first tap: their keys, the shipped recordings, and the two-tap rule with the
// audio stand-in on the manual clock.
class TestSpokenNames : public QObject {
    Q_OBJECT

    static QDomDocument shipped(const QString& name)
    {
        QFile f(QStringLiteral(PIB_DATA_DIR "/xml/") + name + ".xml");
        return f.open(QIODevice::ReadOnly) ? Catalogue::parse(f.readAll()) : QDomDocument();
    }

    struct Names {
        QTemporaryDir storage;
        ManualClock clock;
        FileArea bundle{QStringLiteral(PIB_DATA_DIR), false};
        RecordingAudio audio{bundle, clock};
        SpokenNames names{{audio, clock, bundle, FileArea(storage.path(), true)}};
        QObject a, b;
    };

private slots:
    void keys()
    {
        const QString k = SpokenNames::key("cy", "Pwll Cerdd");
        QVERIFY(k.startsWith("cy-"));
        QCOMPARE(k.size(), 3 + 16);
        // As shown: runs of whitespace are one space, and letters are compared composed.
        QCOMPARE(SpokenNames::key("cy", "  Pwll\n\tCerdd "), k);
        QCOMPARE(SpokenNames::key("cy", QString::fromUtf8("Pe\u0302l Pib")), SpokenNames::key("cy", "Pêl Pib"));
        QVERIFY(SpokenNames::key("en", "Pwll Cerdd") != k);
        QCOMPARE(SpokenNames::key("fr", "Pwll Cerdd"), QString());
        QCOMPARE(SpokenNames::key("cy", " \n"), QString());
        // Nothing of the text reaches a path: the key is letters and digits only.
        QVERIFY(QRegularExpression("^cy-[0-9a-f]{16}$").match(SpokenNames::key("cy", "../../x/$(y)")).hasMatch());
    }

    // The generated recordings and the shipped catalogues agree: each name has one, each one
    // is a name's, and each is a sound the audio layer takes.
    void every_shipped_name_is_recorded()
    {
        QSet<QString> named;
        int names = 0;
        for (const QString& catalogue : NameCache::catalogues()) {
            const QString base = QFileInfo(catalogue).completeBaseName();
            const QString language = base.contains("cy") ? "cy" : "en";
            const QDomDocument doc = shipped(base);
            QVERIFY2(!doc.isNull(), qPrintable(base));
            for (const SpokenNames::Name& name : SpokenNames::names_in(doc, language)) {
                const QString file = QStringLiteral(PIB_DATA_DIR "/") + SpokenNames::bundle_path(name.key);
                QFile f(file);
                QVERIFY2(f.open(QIODevice::ReadOnly),
                         qPrintable(QString("%1 (%2): no recording; run tools/make-name-sounds.sh").arg(name.text, base)));
                QVERIFY2(Audio::wav_duration_ms(f.read(4096), f.size()) > 300, qPrintable(name.text));
                named.insert(name.key + ".wav");
                ++names;
            }
        }
        // Four home tiles, 7 songs, 5 games, 4 books in each language.
        QCOMPARE(names, 2 * (4 + 7 + 5 + 4));
        const QStringList files = QDir(QStringLiteral(PIB_DATA_DIR "/sounds/names")).entryList(QDir::Files);
        QCOMPARE(QSet<QString>(files.begin(), files.end()), named);
    }

    // The device records with the same voice and settings as the build: a shipped name made
    // again by the app's arguments lasts as long as the shipped one.
    void the_device_records_as_the_build_did()
    {
        const QString program = QStandardPaths::findExecutable("espeak-ng");
        QVERIFY2(!program.isEmpty(), "espeak-ng is missing: run tools/install-deps.sh");
        QTemporaryDir dir;
        const QString text = "Lliwiau’r Enfys";
        const QString out = dir.filePath("again.wav");
        QProcess p;
        p.start(program, NameCache::arguments("cy", out));
        p.write(NameCache::spoken_text(text).toUtf8() + '\n');
        p.closeWriteChannel();
        QVERIFY(p.waitForFinished(20000));
        QFile again(out), built(QStringLiteral(PIB_DATA_DIR "/") + SpokenNames::bundle_path(SpokenNames::key("cy", text)));
        QVERIFY(again.open(QIODevice::ReadOnly) && built.open(QIODevice::ReadOnly));
        const qint64 a = Audio::wav_duration_ms(again.read(4096), again.size());
        const qint64 b = Audio::wav_duration_ms(built.read(4096), built.size());
        QVERIFY2(a > 0 && qAbs(a - b) <= b / 10, qPrintable(QString("%1 ms against %2 ms").arg(a).arg(b)));
    }

    void first_tap_speaks_second_opens()
    {
        Names n;
        QVERIFY(n.names.say_first(&n.a, "cy", "Pwll Cerdd"));
        const QString asset = "names/" + SpokenNames::key("cy", "Pwll Cerdd");
        QCOMPARE(n.audio.started, QStringList{asset});
        n.clock.advance(SpokenNames::SECOND_TAP_MS);
        QVERIFY(!n.names.say_first(&n.a, "cy", "Pwll Cerdd"));
        QCOMPARE(n.audio.started.size(), 1);
        // Opened: the next tap is a first one again.
        QVERIFY(n.names.say_first(&n.a, "cy", "Pwll Cerdd"));
        QCOMPARE(n.audio.started.size(), 2);
    }

    void the_second_tap_must_come_soon()
    {
        Names n;
        QVERIFY(n.names.say_first(&n.a, "en", "Songs"));
        n.clock.advance(SpokenNames::SECOND_TAP_MS + 1);
        // Too late: it says the name again and waits once more.
        QVERIFY(n.names.say_first(&n.a, "en", "Songs"));
        QCOMPARE(n.audio.starts_of("names/" + SpokenNames::key("en", "Songs")), 2);
        n.clock.advance(100);
        QVERIFY(!n.names.say_first(&n.a, "en", "Songs"));
    }

    void another_tile_is_a_first_tap()
    {
        Names n;
        QVERIFY(n.names.say_first(&n.a, "en", "Songs"));
        const Audio::Playback first = 1;
        QVERIFY(n.audio.playing(first));
        QVERIFY(n.names.say_first(&n.b, "en", "Games"));
        // One name at a time.
        QVERIFY(!n.audio.playing(first));
        QVERIFY(n.names.say_first(&n.a, "en", "Songs"));
        QVERIFY(!n.names.say_first(&n.a, "en", "Songs"));
    }

    void off_or_unrecorded_opens_at_once()
    {
        Names n;
        QVERIFY(!n.names.say_first(&n.a, "en", "A song no one recorded"));
        n.names.set_on(false);
        QVERIFY(!n.names.say_first(&n.a, "en", "Songs"));
        QVERIFY(n.audio.started.isEmpty());
    }

    void a_recording_made_on_the_device_is_said()
    {
        Names n;
        const QString key = SpokenNames::key("cy", "Cân Newydd");
        QVERIFY(!n.names.say_first(&n.a, "cy", "Cân Newydd"));
        QVERIFY(QDir().mkpath(n.storage.filePath("names")));
        QVERIFY(QFile::copy(QStringLiteral(PIB_DATA_DIR "/") + SpokenNames::bundle_path(SpokenNames::key("cy", "Caneuon")),
                            n.storage.filePath(SpokenNames::cache_path(key))));
        QVERIFY(n.names.say_first(&n.a, "cy", "Cân Newydd"));
        QCOMPARE(n.audio.started, QStringList{"names/" + key});
    }
};

QTEST_GUILESS_MAIN(TestSpokenNames)
#include "test_spoken_names.moc"
