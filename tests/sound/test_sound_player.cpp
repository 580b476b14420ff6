/*
 * Drives a SoundControl object through its music, effect, talking and import paths and checks what
 * reaches the audio layer and which signals come back. Each test builds its own World, so no state
 * passes between tests. Playback tests move a manual clock, which makes the ends of sounds exact
 * to the millisecond; import tests use loopback servers and wait in real time for signals or trace
 * lines. The recorded audio calls show what was started or stopped, and the signal spies show
 * which ends were reported.
 */
#include "core/sound/sound_control.h"
#include "platform/audio/recording_audio.h"
#include "platform/http.h"
#include "platform/manual_clock.h"
#include "support/fault_peer.h"
#include "support/test_server.h"

#include <QDirIterator>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>

namespace {

// A quiet PCM WAV of the given length: mono, 16 bits, 8 kHz (16 bytes a millisecond).
QByteArray wav(int ms, char fill = 0)
{
    // Writes the lowest n bytes of v, least significant first: le(8000, 4) gives 40 1f 00 00 in
    // hex.
    auto le = [](quint32 v, int n) {
        QByteArray b(n, 0);
        for (int i = 0; i < n; ++i)
            b[i] = char((v >> (8 * i)) & 0xff);
        return b;
    };
    // Round brackets matter: they pick the constructor that repeats fill, where braces could build
    // a list of two characters.
    const QByteArray data(ms * 16, fill);
    // The RIFF size leaves out its own first 8 bytes, hence 36 plus the data. For 300 ms the data
    // is 4800 bytes, the size field 4836 and the whole file 4844.
    return "RIFF" + le(36 + data.size(), 4) + "WAVE" + "fmt " + le(16, 4) + le(1, 2) + le(1, 2) + le(8000, 4)
           + le(16000, 4) + le(2, 2) + le(16, 2) + "data" + le(data.size(), 4) + data;
}

constexpr int LONG_MS = 1000;
constexpr int SHORT_MS = 300;

// Sorted, because the iterator promises no order, and relative to dir, so that results compare
// with storage paths.
QStringList files_under(const QString& dir)
{
    QStringList out;
    QDirIterator it(dir, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        out << QDir(dir).relativeFilePath(it.next());
    out.sort();
    return out;
}

} // namespace

// A bundle of two sounds of known lengths and one file that is not a sound, the recording
// audio stand-in on the manual clock, a storage folder, and the player with a spy per event.
struct World {
    // Member order matters: root comes first because the areas below take their paths from it, and
    // the player comes after the audio, http and storage it is given. Destruction runs backwards,
    // so the spies and the player go before what they use.
    QTemporaryDir root;
    ManualClock clock;
    FileArea bundle{root.filePath("bundle"), false};
    FileArea storage{root.filePath("storage"), true};
    RecordingAudio audio{bundle, clock};
    Http http{2000, 0};
    SoundControl player{{audio, http, storage}};
    QSignalSpy music{&player, &SoundControl::music_complete};
    QSignalSpy sound{&player, &SoundControl::sound_complete};
    QSignalSpy talking{&player, &SoundControl::talking_complete};
    QSignalSpy loaded{&player, &SoundControl::import_loaded};

    World()
    {
        // Written after the audio member was built on the bundle, so the sounds have to be looked
        // up when played, not at construction.
        write_file(root.filePath("bundle"), "sounds/long.wav", wav(LONG_MS));
        write_file(root.filePath("bundle"), "sounds/short.wav", wav(SHORT_MS));
        write_file(root.filePath("bundle"), "sounds/text.wav", "not a sound at all");
        QDir(root.path()).mkpath("storage");
        http.set_deadline(clock, 60000);
    }
    QString statuses() const
    {
        return player.music_status() + " " + player.sound_status() + " " + player.talking_status();
    }
    // Finds the recorded start of playback p and cuts off its number, leaving asset, loops and
    // volume, as in "start long 2 0.50". The space and # in the suffix keep playback 1 from
    // matching 11. Empty when p was never started.
    QString start_of(Audio::Playback p) const
    {
        for (const QString& c : audio.calls)
            if (c.startsWith("start ") && c.endsWith(QString(" #%1").arg(p)))
                return c.chopped(QString(" #%1").arg(p).size());
        return {};
    }
};

class TestSoundPlayer : public QObject {
    Q_OBJECT

private slots:
    void music_by_name_once_per_name()
    {
        World w;
        w.player.play_music_by_name("long", 2, 0.5);
        const Audio::Playback first = w.player.music_playback();
        QCOMPARE(w.start_of(first), QString("start long 2 0.50"));
        QCOMPARE(w.player.current_music(), QString("long"));
        QCOMPARE(w.player.music_status(), SoundControl::STILL_PLAYING);
        // Two loops of 1000 ms end at 2000: at 1999 nothing may be reported yet, and one
        // millisecond later exactly one end is.
        w.clock.advance(2 * LONG_MS - 1);
        QCOMPARE(w.music.count(), 0);
        w.clock.advance(1);
        QCOMPARE(w.music.count(), 1);
        QCOMPARE(w.player.music_status(), SoundControl::NOT_PLAYING);

        // Ended, but the same name: nothing, unless refresh.
        w.player.play_music_by_name("long");
        QCOMPARE(w.audio.starts_of("long"), 1);
        w.player.play_music_by_name("long", 0, 1.0, true);
        QCOMPARE(w.audio.starts_of("long"), 2);
        const Audio::Playback second = w.player.music_playback();

        // Another name stops the music (no event) and starts the new one.
        w.player.play_music_by_name("short");
        QVERIFY(w.audio.calls.contains(QString("stop #%1").arg(second)));
        QCOMPARE(w.start_of(w.player.music_playback()), QString("start short 1 1.00"));
        w.clock.advance(SHORT_MS);
        // One end from the first music and one from "short". The refreshed "long" was cut by the
        // change of name and adds none.
        QCOMPARE(w.music.count(), 2);
        // Goes well past the time the cut music would have ended, to show that its end stays
        // unreported.
        w.clock.advance(10 * LONG_MS);
        QCOMPARE(w.music.count(), 2);
    }

    // The end of an effect stops listening on the effect held at that moment.
    void overlapping_effects_data()
    {
        QTest::addColumn<QStringList>("starts"); // asset@ms, in order of time
        QTest::addColumn<QList<int>>("reports"); // times of sound_complete
        QTest::newRow("one") << QStringList{"short@0"} << QList<int>{SHORT_MS};
        // The end at 300 drops the listener of the effect held then, the one begun at 100, so its
        // own end at 400 goes unheard.
        QTest::newRow("earlier ends first: the later's end unreported")
            << QStringList{"short@0", "short@100"} << QList<int>{SHORT_MS};
        // The held effect ends at 400 and drops only its own listener, so "long" is still heard at
        // 1000.
        QTest::newRow("later ends first: both reported")
            << QStringList{"long@0", "short@100"} << QList<int>{100 + SHORT_MS, LONG_MS};
        // At 300 the first effect drops the listener of the third, which is the held one. The
        // second still reports at 350, and the third's end at 400 is lost.
        QTest::newRow("three: the middle one keeps its own listener")
            << QStringList{"short@0", "short@50", "short@100"} << QList<int>{SHORT_MS, 50 + SHORT_MS};
        QTest::newRow("one after the other") << QStringList{"short@0", "short@500"}
                                             << QList<int>{SHORT_MS, 500 + SHORT_MS};
    }
    void overlapping_effects()
    {
        QFETCH(QStringList, starts);
        QFETCH(QList<int>, reports);
        World w;
        QList<int> heard;
        QStringList statuses;
        // Reads the status inside the handler, which shows that it has already changed by the time
        // the signal is emitted.
        connect(&w.player, &SoundControl::sound_complete, &w.player, [&] {
            heard << int(w.clock.now_ms());
            statuses << w.player.sound_status();
        });
        for (const QString& s : starts) {
            const int at = s.section('@', 1).toInt();
            // advance() takes a step, not a time, so the starts of a row must be listed in
            // ascending order.
            w.clock.advance(at - w.clock.now_ms());
            w.player.play_sound_by_name(s.section('@', 0, 0));
            QCOMPARE(w.player.sound_status(), SoundControl::STILL_PLAYING);
        }
        QVERIFY(!w.audio.calls.join(' ').contains("stop")); // none cut another
        w.clock.advance(5 * LONG_MS);
        QCOMPARE(heard, reports);
        QCOMPARE(statuses, QStringList(reports.size(), SoundControl::NOT_PLAYING));
    }

    // Only the most recent effect is held, and stop_sound() acts on that one alone. It reports an
    // end on each call, even with nothing left to stop.
    void stop_sound_reports_and_leaves_earlier_effects()
    {
        World w;
        w.player.play_sound_by_name("long");
        const Audio::Playback earlier = w.player.sound_playback();
        w.clock.advance(100);
        w.player.play_sound_by_name("short", 3, 0.25);
        const Audio::Playback held = w.player.sound_playback();
        QCOMPARE(w.start_of(held), QString("start short 3 0.25"));
        w.player.stop_sound();
        QVERIFY(!w.audio.playing(held) && w.audio.playing(earlier));
        QCOMPARE(w.sound.count(), 1);
        QCOMPARE(w.player.sound_status(), SoundControl::NOT_PLAYING);
        // The stopped effect had three loops of 300 ms from 100, so it too would have ended by
        // now; a count of 2 shows that it stayed quiet.
        w.clock.advance(5 * LONG_MS);
        QCOMPARE(w.sound.count(), 2); // the earlier one's own end
        w.player.stop_sound();        // nothing playing: still an end
        QCOMPARE(w.sound.count(), 3);
    }

    // Talking differs from music in its test for a repeated name: music ignores the name even
    // after its end, talking only while its status reads as playing.
    void talking_restarts_only_when_not_playing()
    {
        World w;
        TraceCapture traces;
        w.player.play_talking_by_name("long");
        const Audio::Playback first = w.player.talking_playback();
        w.clock.advance(500);
        w.player.play_talking_by_name("long");
        QCOMPARE(w.audio.starts_of("long"), 1);
        QCOMPARE(w.player.talking_playback(), first);
        // Reaches 1000 ms since the first start. An end here proves that the repeated call at 500
        // did not restart the sound.
        w.clock.advance(LONG_MS - 500);
        QCOMPARE(w.talking.count(), 1);
        QCOMPARE(w.player.talking_status(), SoundControl::NOT_PLAYING);
        QCOMPARE(traces.lines.count("talking_status = NOT_PLAYING"), 1);
        w.player.play_talking_by_name("long"); // no longer playing: again
        QCOMPARE(w.audio.starts_of("long"), 2);

        // Another name cuts it without an event; a non-sound leaves it playing.
        const Audio::Playback second = w.player.talking_playback();
        w.player.play_talking_by_name("short");
        QVERIFY(w.audio.calls.contains(QString("stop #%1").arg(second)));
        // The name is taken over although nothing starts, so current_talking() can differ from
        // what is heard: here "short" plays on under the name "nothing".
        w.player.play_talking_by_name("nothing");
        QCOMPARE(w.player.current_talking(), QString("nothing"));
        QVERIFY(w.audio.playing(w.player.talking_playback()));
        w.clock.advance(SHORT_MS);
        // The ends of the first "long" and of "short"; the second "long" was cut in between.
        QCOMPARE(w.talking.count(), 2);

        // stop_talking: an end event, no trace line, and the stopped sound never reports.
        w.player.play_talking_by_name("long");
        w.player.stop_talking();
        QCOMPARE(w.talking.count(), 3);
        QCOMPARE(w.player.talking_status(), SoundControl::NOT_PLAYING);
        w.clock.advance(5 * LONG_MS);
        QCOMPARE(w.talking.count(), 3);
        // Still the two natural ends from before: stop_talking() emits the signal but writes no
        // line.
        QCOMPARE(traces.lines.count("talking_status = NOT_PLAYING"), 2);
    }

    // A paused music keeps its playback and its status and goes on running unheard, so its loops
    // still count down.
    void pause_is_volume_zero()
    {
        World w;
        w.player.pause_music(); // no music: nothing
        w.player.play_music_by_name("long", Audio::ENDLESS, 0.5);
        const Audio::Playback p = w.player.music_playback();
        w.player.pause_music();
        QVERIFY(w.audio.playing(p));
        QCOMPARE(w.audio.volume(p), 0.0);
        w.player.resume_music();
        // Resuming sets full volume, not the 0.5 the music was started with.
        QCOMPARE(w.audio.volume(p), 1.0);
        // One call from the pause and one from the resume: the pause before any music made none.
        QCOMPARE(w.audio.calls.filter("volume").size(), 2);
        QCOMPARE(w.player.music_status(), SoundControl::STILL_PLAYING);
    }

    void cleanup_stops_everything_and_keeps_statuses()
    {
        World w;
        w.player.play_music_by_name("long", Audio::ENDLESS);
        w.player.play_sound_by_name("long");
        w.player.play_sound_by_name("short");
        w.player.play_talking_by_name("short");
        // At 300 both short sounds end, while the endless music and the earlier "long" effect
        // still play.
        w.clock.advance(SHORT_MS); // the held effect and the talking end
        QCOMPARE(w.statuses(), QString("still_playing not_playing not_playing"));
        w.player.play_talking_by_name("long");
        w.player.cleanup();
        // Includes the "long" effect, which the player no longer held: cleanup() reaches the
        // earlier effects as well.
        QCOMPARE(w.audio.playing_count(), 0);
        QCOMPARE(w.statuses(), QString("still_playing not_playing still_playing"));
        w.clock.advance(5 * LONG_MS);
        // The one end is that of the "short" talking before cleanup; the stopped music and talking
        // add nothing.
        QCOMPARE(w.music.count() + w.talking.count(), 1);
        QCOMPARE(w.sound.count(), 1);
        // The talking still reads as playing, so the same name does not start again.
        w.player.play_talking_by_name("long");
        // One start each for music, effect and talking. A fourth would mean that cleanup() had
        // reset the talking status.
        QCOMPARE(w.audio.starts_of("long"), 3);
        // Music starts because the name differs from the one kept, "long".
        w.player.play_music_by_name("short");
        QCOMPARE(w.audio.playing_count(), 1); // usable after cleanup
    }

    void names_that_are_not_sounds_data()
    {
        QTest::addColumn<QString>("name");
        // "text" exists in the bundle but is no WAV, and "../sounds/long" would lead back to a
        // real sound if it were simply joined into a path. The names with separators must be
        // refused as names.
        for (const char* name : {"missing", "text", "", "../sounds/long", "sounds/long", "a\\b"})
            QTest::newRow(name) << QString(name);
    }
    void names_that_are_not_sounds()
    {
        QFETCH(QString, name);
        World w;
        // Endless loops, so no natural end can blur the count of signals at the bottom.
        w.player.play_music_by_name("long", Audio::ENDLESS);
        w.player.play_talking_by_name("long", Audio::ENDLESS);
        const QString before = w.statuses();
        w.player.play_sound_by_name(name);
        w.player.play_talking_by_name(name);
        w.player.play_music_by_name(name);
        QCOMPARE(w.player.current_music(), name);
        QCOMPARE(w.audio.started, QStringList({"long", "long"}));
        QCOMPARE(w.audio.playing_count(), 1); // the music was stopped, the talking plays on
        // The music status still reads as playing although its playback was stopped: a name that
        // starts nothing leaves the status alone.
        QCOMPARE(w.statuses(), before);
        w.clock.advance(LONG_MS);
        QCOMPARE(w.music.count() + w.sound.count() + w.talking.count(), 0);
    }

    void start_loaded_sound_before_any_import_does_nothing()
    {
        World w;
        w.player.play_music_by_name("long");
        w.player.start_loaded_sound();
        // The single call is the start of "long", so the music was not even stopped.
        QCOMPARE(w.audio.calls.size(), 1);
        QCOMPARE(w.player.import_object(), nullptr);
    }

    // The real server serves the music; the audio layer plays the stored file.
    void import_music_from_the_server()
    {
        World w;
        // The fill bytes keep the two songs different in content, since the stored name is worked
        // out from the bytes.
        const QByteArray song = wav(LONG_MS, 1);
        TestServer server(w.root.filePath("server"));
        QVERIFY(write_file(w.root.filePath("server"), "sounds/tune.wav", song));
        QVERIFY(write_file(w.root.filePath("server"), "sounds/other.wav", wav(SHORT_MS, 2)));
        QVERIFY(server.start());
        const QString address = server.url("sounds/tune.wav").toString();

        w.player.import_music(address, 3, 0.5);
        QVERIFY(w.loaded.wait(10000));
        const SoundControl::ImportObject* import = w.player.import_object();
        QVERIFY(import);
        QCOMPARE(import->name, address);
        QCOMPARE(import->music_loop, 3);
        QCOMPARE(import->loaded_sound, SoundControl::import_asset(song));
        QByteArray stored;
        QVERIFY(w.storage.read(SoundControl::import_path(import->loaded_sound), &stored));
        QCOMPARE(stored, song);
        // Exactly one file: the load leaves no temporary or second copy behind.
        QCOMPARE(files_under(w.storage.root()), QStringList{SoundControl::import_path(import->loaded_sound)});

        // start_loaded_sound stops the music and plays the import with its loop and volume.
        w.player.play_music_by_name("short");
        const Audio::Playback by_name = w.player.music_playback();
        w.player.start_loaded_sound();
        QVERIFY(!w.audio.playing(by_name));
        QCOMPARE(w.start_of(w.player.music_playback()), "start " + import->loaded_sound + " 3 0.50");
        // Three loops of 1000 ms. The only end counted is the import's, as "short" was cut without
        // an event.
        w.clock.advance(3 * LONG_MS);
        QCOMPARE(w.music.count(), 1);

        // The same address again: no second request, unless refresh.
        auto gets = [&](const QString& path) {
            QTest::qWait(100);
            return int(server.log().filter("GET /" + path + " ").size());
        };
        w.player.import_music(address, 1, 1.0);
        QTest::qWait(200);
        QCOMPARE(w.loaded.count(), 1);
        QCOMPARE(gets("sounds/tune.wav"), 1);
        // The ignored call leaves the earlier import untouched, its loop count included: still 3,
        // not 1.
        QCOMPARE(w.player.import_object()->music_loop, 3);
        w.player.import_music(address, 1, 1.0, true);
        QVERIFY(w.loaded.wait(10000));
        QCOMPARE(gets("sounds/tune.wav"), 2);

        // Another address, then back to the first: each loads.
        w.player.import_music(server.url("sounds/other.wav").toString());
        QVERIFY(w.loaded.wait(10000));
        w.player.import_music(address);
        QVERIFY(w.loaded.wait(10000));
        QCOMPARE(gets("sounds/tune.wav"), 3);
        // Four loads but two files: the same bytes give the same name, so the repeated loads of
        // the tune share one.
        QCOMPARE(files_under(w.storage.root()).size(), 2);
    }

    void import_failures_data()
    {
        QTest::addColumn<QString>("path"); // on the server; "down": the server stopped
        QTest::addColumn<QString>("error"); // in the line
        QTest::addColumn<qint64>("max_bytes");
        QTest::newRow("missing") << "sounds/none.wav" << "Not Found" << qint64(0);
        QTest::newRow("not a sound") << "sounds/page.wav" << "not a PCM WAV sound" << qint64(0);
        // The tune is 16044 bytes, 16000 of samples and 44 of header, well over this limit. A
        // limit of 0 in the other rows selects the default.
        QTest::newRow("too large") << "sounds/tune.wav" << "reply too large" << qint64(4096);
        // The empty text matches any message, since the wording for a refused connection is not
        // fixed here.
        QTest::newRow("server down") << "down" << "" << qint64(0);
        QTest::newRow("local file") << "file:///etc/hostname" << "not an http address: file:///etc/hostname"
                                    << qint64(0);
        QTest::newRow("no address") << "" << "not an http address: " << qint64(0);
    }
    void import_failures()
    {
        QFETCH(QString, path);
        QFETCH(QString, error);
        QFETCH(qint64, max_bytes);
        World w;
        // A second player beside the one in World, because the size limit is given at
        // construction. It shares the World's audio, http and storage, so their records still
        // apply.
        SoundControl player({w.audio, w.http, w.storage, max_bytes > 0 ? max_bytes : SoundControl::DEFAULT_MAX_BYTES});
        QSignalSpy loaded(&player, &SoundControl::import_loaded);
        TestServer server(w.root.filePath("server"));
        write_file(w.root.filePath("server"), "sounds/tune.wav", wav(LONG_MS));
        write_file(w.root.filePath("server"), "sounds/page.wav", "<html>not here</html>");
        QVERIFY(server.start());
        // An empty path or one with a colon is passed on as it stands; the others become addresses
        // on the test server.
        QString address = path.isEmpty() || path.contains(':') ? path : server.url(path).toString();
        if (path == "down") {
            // The address is taken while the server is up, then the server stops, so the port is
            // real but nobody answers.
            address = server.url("sounds/tune.wav").toString();
            server.stop();
        }
        TraceCapture traces;
        player.import_music(address);
        QTRY_VERIFY_WITH_TIMEOUT(!traces.lines.filter("The following error occured: ").isEmpty(), 10000);
        // Leaves time for a second error line or a late signal, which the checks below would
        // catch.
        QTest::qWait(100);
        const QStringList lines = traces.lines.filter("The following error occured: ");
        QCOMPARE(lines.size(), 1);
        QVERIFY2(lines.first().contains(error), qPrintable(lines.first()));
        QCOMPARE(loaded.count(), 0);
        // The import object exists after a failure too; the empty loaded_sound marks it as having
        // nothing to play.
        QVERIFY(player.import_object()->loaded_sound.isEmpty());
        QVERIFY(files_under(w.storage.root()).isEmpty());
        player.start_loaded_sound();
        QVERIFY(w.audio.calls.isEmpty());
        // A failed address is not tried again without refresh.
        player.import_music(address);
        // A repeat would add a second error line within this wait; the count stays at 1.
        QTest::qWait(100);
        QCOMPARE(traces.lines.filter("The following error occured: ").size(), 1);
    }

    // A silent server: the app's idle timeout ends the load.
    void import_times_out()
    {
        World w;
        Http http(300, 0);
        SoundControl player({w.audio, http, w.storage});
        FaultPeer peer;
        // Ten bytes go out, less than a full status line with headers, and then the connection
        // stays open and silent.
        peer.on("/slow.wav", {FaultPeer::response("200 OK", wav(LONG_MS), "audio/wav"), 0, 0, 50, 10});
        TraceCapture traces;
        player.import_music(peer.url("/slow.wav").toString());
        QTRY_VERIFY_WITH_TIMEOUT(traces.contains("The following error occured: timed out"), 10000);
        QVERIFY(player.import_object()->loaded_sound.isEmpty());
    }

    // A new import drops the load under way, and cleanup drops one too: neither reports.
    void dropped_loads_never_report()
    {
        // The slow and quick replies have the same length but different fill, so the stored name
        // tells which one was loaded.
        World w;
        FaultPeer peer;
        peer.on("/slow.wav", {FaultPeer::response("200 OK", wav(SHORT_MS), "audio/wav"), 300});
        peer.on("/quick.wav", {FaultPeer::response("200 OK", wav(SHORT_MS, 3), "audio/wav")});
        QSignalSpy asked(&peer, &FaultPeer::requested);
        w.player.import_music(peer.url("/slow.wav").toString());
        // The first request must have reached the peer before the next import; otherwise there
        // would be no load under way to drop.
        QVERIFY(asked.wait(10000));
        w.player.import_music(peer.url("/quick.wav").toString());
        QVERIFY(w.loaded.wait(10000));
        // Longer than the 300 ms delay of the slow reply, so a load that had not been dropped
        // would have reported by now.
        QTest::qWait(500);
        QCOMPARE(w.loaded.count(), 1);
        QCOMPARE(w.player.import_object()->loaded_sound, SoundControl::import_asset(wav(SHORT_MS, 3)));

        w.player.import_music(peer.url("/slow.wav").toString());
        QVERIFY(asked.wait(10000));
        w.player.cleanup();
        QTest::qWait(500);
        QCOMPARE(w.loaded.count(), 1);
        // cleanup() also forgets the import, which is why the same address loads again below
        // without refresh.
        QCOMPARE(w.player.import_object(), nullptr);
        w.player.import_music(peer.url("/slow.wav").toString()); // asked again: loads
        QVERIFY(w.loaded.wait(10000));
        // The replaced load, the one dropped by cleanup() and the one that finished: dropped loads
        // were still asked for.
        QCOMPARE(peer.requests.filter("GET /slow.wav").size(), 3);
    }
};

// Sound and network need an event loop but no window, so a core application is enough.
QTEST_GUILESS_MAIN(TestSoundPlayer)
#include "test_sound_player.moc"
