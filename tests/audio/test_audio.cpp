#include "core/sound/sound_control.h"
#include "platform/audio/qt_audio.h"
#include "platform/audio/recording_audio.h"
#include "platform/manual_clock.h"
#include "support/test_server.h"

#include <QSignalSpy>
#include <QSoundEffect>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>

#include <limits>

namespace {

// Lowest byte first, as RIFF stores its numbers: 88200 is 0x00015888 and becomes 88 58 01 00.
QByteArray le32(quint32 v)
{
    QByteArray b(4, 0);
    qToLittleEndian(v, b.data());
    return b;
}
QByteArray le16(quint16 v)
{
    QByteArray b(2, 0);
    qToLittleEndian(v, b.data());
    return b;
}
// A RIFF/WAVE head: a fmt chunk of the given format and byte rate, then the given chunks.
QByteArray wav(quint16 format, quint32 byte_rate, const QByteArray& chunks)
{
    // Mono at 16 bits takes 2 bytes a sample, so the sample rate is half the byte rate: 88200
    // bytes a second means 44100 samples. The six fields come to 16 bytes.
    const QByteArray fmt = le16(format) + le16(1) + le32(byte_rate / 2) + le32(byte_rate) + le16(2) + le16(16);
    // The RIFF size stays 0, so a length has to come from the chunks and the file size. The head
    // takes 12 bytes up to WAVE, 8 for the name and size of fmt and 16 for its body, together 36;
    // the name and size of a data chunk bring it to 44, the figure used in the rows below.
    return "RIFF" + le32(0) + "WAVE" + "fmt " + le32(fmt.size()) + fmt + chunks;
}

QList<Audio::Playback> ended(const QSignalSpy& spy)
{
    QList<Audio::Playback> out;
    for (const auto& args : spy)
        out << args.first().value<Audio::Playback>();
    return out;
}

} // namespace

// The layer against the recording stand-in, on the manual clock, with the shipped sounds.
class TestAudio : public QObject {
    Q_OBJECT

    ManualClock clock;
    FileArea bundle{PIB_DATA_DIR, false};

private slots:
    // Qt Test runs this after each test function. The layer given to SoundControl is local to one
    // test, so its pointer must be taken back before another test could play through it.
    void cleanup() { SoundControl::install(nullptr); }

    void wav_lengths_data()
    {
        QTest::addColumn<QByteArray>("head");
        QTest::addColumn<qint64>("file_size");
        QTest::addColumn<qint64>("ms");
        const QByteArray data = "data" + le32(88200);
        QTest::newRow("plain") << wav(1, 88200, data) << qint64(44 + 88200) << qint64(1000);
        QTest::newRow("cut short") << wav(1, 88200, data) << qint64(44 + 44100) << qint64(500);
        QTest::newRow("a chunk before data") << wav(1, 88200, "LIST" + le32(3) + "abc" + QByteArray(1, 0) + data)
                                             << qint64(56 + 88200) << qint64(1000);
        QTest::newRow("float") << wav(3, 88200, data) << qint64(44 + 88200) << qint64(1000);
        QTest::newRow("compressed") << wav(2, 88200, data) << qint64(44 + 88200) << qint64(-1);
        QTest::newRow("no data chunk") << wav(1, 88200, {}) << qint64(36) << qint64(-1);
        QTest::newRow("no byte rate") << wav(1, 0, data) << qint64(44 + 88200) << qint64(-1);
        QTest::newRow("not a wave") << QByteArray("OggS and more bytes") << qint64(19) << qint64(-1);
        // The byte rate must be what the samples take: 1 byte a second would make a second's
        // sound last a day; no channels or no sample size is no sound.
        auto fmt = [](quint16 channels, quint32 rate, quint32 byte_rate, quint16 block, quint16 bits) {
            const QByteArray f = le16(1) + le16(channels) + le32(rate) + le32(byte_rate) + le16(block) + le16(bits);
            return "RIFF" + le32(0) + "WAVE" + "fmt " + le32(16) + f;
        };
        QTest::newRow("stereo 24 bits") << fmt(2, 48000, 288000, 6, 24) + "data" + le32(288000) << qint64(44 + 288000)
                                        << qint64(1000);
        QTest::newRow("byte rate too low") << fmt(1, 44100, 1, 2, 16) + data << qint64(44 + 88200) << qint64(-1);
        QTest::newRow("byte rate too high") << fmt(1, 44100, 176400, 2, 16) + data << qint64(44 + 88200) << qint64(-1);
        QTest::newRow("block not the samples") << fmt(2, 44100, 88200, 2, 16) + data << qint64(44 + 88200) << qint64(-1);
        QTest::newRow("no channels") << fmt(0, 44100, 0, 0, 16) + data << qint64(44 + 88200) << qint64(-1);
        QTest::newRow("no sample size") << fmt(1, 44100, 0, 0, 0) + data << qint64(44 + 88200) << qint64(-1);
        QTest::newRow("a second format chunk is not read")
            << fmt(1, 44100, 88200, 2, 16) + "fmt " + le32(16) + le16(1) + le16(1) + le32(1) + le32(1) + le16(1) + le16(8) + data
            << qint64(68 + 88200) << qint64(1000);
    }
    void wav_lengths()
    {
        QFETCH(QByteArray, head);
        QFETCH(qint64, file_size);
        QFETCH(qint64, ms);
        QCOMPARE(Audio::wav_duration_ms(head, file_size), ms);
    }

    // An empty name, or one with a slash, a backslash or a step upwards, gets an empty path.
    // Starting such a name, or one without a file, returns 0, the id for no playback, and leaves
    // nothing in calls.
    void asset_names_stay_in_the_sounds_folder()
    {
        QCOMPARE(Audio::relative_path("song"), QString("sounds/song.wav"));
        for (const char* bad : {"", "../song", "a/b", "a\\b"})
            QCOMPARE(Audio::relative_path(bad), QString());
        RecordingAudio audio(bundle, clock);
        TraceCapture traces;
        QCOMPARE(audio.start("no_such_sound"), Audio::Playback(0));
        QCOMPARE(audio.start("../xml/versions"), Audio::Playback(0));
        QVERIFY(traces.contains("[Audio] no sound asset: no_such_sound"));
        QVERIFY(audio.calls.isEmpty());
        QCOMPARE(audio.duration_ms("no_such_sound"), qint64(-1));
    }

    // The shipped game sounds: PCM WAV, mono, 16 bits, of the lengths the games expect.
    void shipped_game_sounds_data()
    {
        QTest::addColumn<QString>("asset");
        QTest::addColumn<int>("min_ms");
        QTest::addColumn<int>("max_ms");
        QTest::newRow("hit_1") << "hit_1" << 100 << 500;
        QTest::newRow("right") << "right" << 300 << 1500;
        QTest::newRow("wrong") << "wrong" << 300 << 1500;
        QTest::newRow("ballBounce") << "ballBounce" << 150 << 600;
        QTest::newRow("onCompleteSound") << "onCompleteSound" << 1000 << 3000;
        QTest::newRow("onCompleteSound_en") << "onCompleteSound_en" << 1000 << 3000;
        QTest::newRow("song") << "song" << 8000 << 20000;
    }
    void shipped_game_sounds()
    {
        QFETCH(QString, asset);
        QFETCH(int, min_ms);
        QFETCH(int, max_ms);
        QByteArray bytes;
        QVERIFY(bundle.read(Audio::relative_path(asset), &bytes));
        QCOMPARE(qFromLittleEndian<quint16>(bytes.constData() + 20), quint16(1));  // PCM
        QCOMPARE(qFromLittleEndian<quint16>(bytes.constData() + 22), quint16(1));  // mono
        QCOMPARE(qFromLittleEndian<quint16>(bytes.constData() + 34), quint16(16)); // bits
        RecordingAudio audio(bundle, clock);
        const qint64 ms = audio.duration_ms(asset);
        QVERIFY2(ms >= min_ms && ms <= max_ms, qPrintable(QString::number(ms)));
    }

    // A drum kit struck by several fingers: every start is a playback of its own, none cut.
    void starts_overlap_and_end_on_the_clock()
    {
        RecordingAudio audio(bundle, clock);
        QSignalSpy spy(&audio, &Audio::ended);
        const qint64 length = audio.duration_ms("hit_1");
        QList<Audio::Playback> ids;
        // The starts fall at 0, 10 and so on up to 90 ms, and the clock stands at 100 after the
        // loop. hit_1 must last longer than that for the ten to sound together.
        for (int i = 0; i < 10; ++i) {
            ids << audio.start("hit_1");
            clock.advance(10);
        }
        QCOMPARE(audio.playing_count(), 10);
        QCOMPARE(QSet<Audio::Playback>(ids.begin(), ids.end()).size(), 10);
        QVERIFY(!audio.calls.join(' ').contains("stop"));
        clock.advance(length - 100 - 1); // the first ends at its length after its start
        QCOMPARE(spy.count(), 0);
        clock.advance(1);
        QCOMPARE(ended(spy), QList<Audio::Playback>{ids[0]});
        QVERIFY(!audio.playing(ids[0]) && audio.playing(ids[1]));
        clock.advance(1000);
        QCOMPARE(ended(spy), ids); // one report each, in order
        QCOMPARE(audio.playing_count(), 0);
    }

    // A loop count is the total number of plays, not of repeats after the first: 3 plays three
    // times, while 0, 1 and -4 play once.
    void loop_counts_data()
    {
        QTest::addColumn<int>("loops");
        QTest::addColumn<int>("plays");
        QTest::newRow("0: once") << 0 << 1;
        QTest::newRow("1: once") << 1 << 1;
        QTest::newRow("3") << 3 << 3;
        QTest::newRow("negative: once") << -4 << 1;
    }
    void loop_counts()
    {
        QFETCH(int, loops);
        QFETCH(int, plays);
        RecordingAudio audio(bundle, clock);
        QSignalSpy spy(&audio, &Audio::ended);
        const qint64 length = audio.duration_ms("right");
        const Audio::Playback id = audio.start("right", loops);
        QCOMPARE(audio.calls.first(), QString("start right %1 1.00 #%2").arg(plays).arg(id));
        clock.advance(length * plays - 1);
        QVERIFY(audio.playing(id));
        clock.advance(1);
        QCOMPARE(ended(spy), QList<Audio::Playback>{id});
    }

    // Four loops started in one step, one of them in effect endless; then everything stops.
    void four_loops_and_stop_all()
    {
        RecordingAudio audio(bundle, clock);
        QSignalSpy spy(&audio, &Audio::ended);
        const Audio::Playback endless = audio.start("song", Audio::ENDLESS);
        // By the bounds in shipped_game_sounds_data, 1000 plays of hit_1 take at least 100 s and
        // 50 of right at most 75 s, so b ends before a.
        const Audio::Playback a = audio.start("hit_1", 1000);
        const Audio::Playback b = audio.start("right", 50, 0.5);
        const Audio::Playback c = audio.start("song", 2);
        QCOMPARE(audio.playing_count(), 4);
        clock.advance(audio.duration_ms("song") * 2);
        QCOMPARE(ended(spy), QList<Audio::Playback>{c});
        clock.advance(24LL * 3600 * 1000);
        // One advance passes both ends, and the reports still come in the order they fell due, not
        // in the order of the starts.
        QCOMPARE(ended(spy), (QList<Audio::Playback>{c, b, a}));
        QVERIFY(audio.playing(endless));

        const Audio::Playback d = audio.start("song", 3);
        audio.start("hit_1");
        audio.stop_all();
        QCOMPARE(audio.playing_count(), 0);
        QVERIFY(audio.calls.contains(QString("stop #%1").arg(endless)));
        QVERIFY(audio.calls.contains(QString("stop #%1").arg(d)));
        clock.advance(60000);
        QCOMPARE(spy.count(), 3); // stopped playbacks send no report
    }

    void volume_changes_while_playing()
    {
        RecordingAudio audio(bundle, clock);
        const Audio::Playback id = audio.start("song", Audio::ENDLESS, 1.0);
        // Silence is not a stop: at volume 0 the playback goes on and takes later changes.
        audio.set_volume(id, 0.0);
        audio.set_volume(id, 0.25);
        // A volume above 1 is cut to 1.0, and the record shows the cut value.
        audio.set_volume(id, 7.0);
        QCOMPARE(audio.volume(id), 1.0);
        QCOMPARE(audio.calls, (QStringList{QString("start song %1 1.00 #%2").arg(Audio::ENDLESS).arg(id),
                                          QString("volume #%1 0.00").arg(id), QString("volume #%1 0.25").arg(id),
                                          QString("volume #%1 1.00").arg(id)}));
        QCOMPARE(audio.starts_of("song"), 1);
        audio.stop(id);
        audio.set_volume(id, 0.5); // gone: nothing
        QCOMPARE(audio.calls.last(), QString("stop #%1").arg(id));
    }

    void stop_one_leaves_the_others()
    {
        RecordingAudio audio(bundle, clock);
        QSignalSpy spy(&audio, &Audio::ended);
        const Audio::Playback a = audio.start("right");
        const Audio::Playback b = audio.start("right");
        audio.stop(a);
        audio.stop(a);
        audio.stop(0);
        QVERIFY(!audio.playing(a) && audio.playing(b));
        clock.advance(5000);
        QCOMPARE(ended(spy), QList<Audio::Playback>{b});
    }

    // Where the device reports the end, that is the end; the clock's later one is not another.
    // A report before half the length is a false one, and an endless playback never ends by
    // itself: neither is an end.
    void media_end_comes_first()
    {
        RecordingAudio audio(bundle, clock);
        QSignalSpy spy(&audio, &Audio::ended);
        const qint64 length = audio.duration_ms("song") * 4;
        const Audio::Playback id = audio.start("song", 4);
        const Audio::Playback endless = audio.start("song", Audio::ENDLESS);
        clock.advance(2);
        audio.media_end(id);
        audio.media_end(endless);
        clock.advance(length / 2 - 3);
        audio.media_end(id);
        QCOMPARE(spy.count(), 0);
        clock.advance(length / 2 - 65);
        audio.media_end(id);
        audio.media_end(id);
        QCOMPARE(ended(spy), QList<Audio::Playback>{id});
        QCOMPARE(audio.calls.last(), QString("end #%1").arg(id));
        clock.advance(100000);
        audio.media_end(endless);
        QCOMPARE(spy.count(), 1);
        QVERIFY(audio.playing(endless));
    }

    // A sound started again from its end report, as a caller may do, stops for good at stop_all.
    void restart_on_end_stops_at_stop_all()
    {
        RecordingAudio audio(bundle, clock);
        connect(&audio, &Audio::ended, &audio, [&] { audio.start("song"); });
        audio.start("song");
        clock.advance(audio.duration_ms("song") * 3);
        // For a song of length L the starts fall at 0, L, 2L and 3L, which makes four. Within a
        // single advance this works only if a restart is timed from the end that caused it, not
        // from the time the clock is heading for.
        QCOMPARE(audio.starts_of("song"), 4);
        // stop_all sends no end report, and that breaks the chain: a report here would start the
        // song again.
        audio.stop_all();
        clock.advance(audio.duration_ms("song") * 3);
        QCOMPARE(audio.starts_of("song"), 4);
    }

    // The interface sounds go through the same layer, so stop_all reaches them too.
    void interface_sounds_through_the_layer()
    {
        RecordingAudio audio(bundle, clock);
        SoundControl::install(&audio);
        SoundControl::camera_noise();
        SoundControl::camera_noise();
        SoundControl::random_noise();
        QCOMPARE(audio.started, (QStringList{"cameraSFX", "cameraSFX"}));
        QCOMPARE(audio.playing_count(), 2); // the second does not cut the first
        audio.stop_all();
        QCOMPARE(audio.playing_count(), 0);
    }

    // A sound file from outside the bundle under a name plays as an asset does and replaces an
    // earlier sound of that name; a file that is not a sound changes nothing.
    void added_files_play_as_assets()
    {
        QTemporaryDir dir;
        // A failed QVERIFY in here leaves the lambda, not the test. The file closes when f goes
        // out of scope, so its bytes are written out before add_file reads them.
        auto put = [&](const QString& name, const QByteArray& bytes) {
            QFile f(dir.filePath(name));
            QVERIFY(f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size());
        };
        // 8000 bytes at 16000 a second last 500 ms and the 16000 of the next file 1000 ms, so the
        // length tells which file a name stands for.
        put("half.wav", wav(1, 16000, "data" + le32(8000) + QByteArray(8000, 0)));
        put("whole.wav", wav(1, 16000, "data" + le32(16000) + QByteArray(16000, 0)));
        put("junk.wav", "<html>not a sound</html>");
        RecordingAudio audio(bundle, clock);
        QSignalSpy spy(&audio, &Audio::ended);
        QVERIFY(audio.add_file("import/a", dir.filePath("half.wav")));
        QCOMPARE(audio.duration_ms("import/a"), qint64(500));
        // The name holds a slash, which relative_path refuses, so an added name has to be found
        // without going through that rule.
        const Audio::Playback a = audio.start("import/a", 2);
        QCOMPARE(audio.calls.last(), QString("start import/a 2 1.00 #%1").arg(a));
        clock.advance(1000);
        QCOMPARE(ended(spy), QList<Audio::Playback>{a});

        QVERIFY(audio.add_file("import/a", dir.filePath("whole.wav")));
        TraceCapture traces;
        QVERIFY(!audio.add_file("import/a", dir.filePath("junk.wav")));
        QVERIFY(!audio.add_file("import/b", dir.filePath("missing.wav")));
        QVERIFY(traces.contains("[Audio] not a sound file: " + dir.filePath("junk.wav")));
        QCOMPARE(audio.duration_ms("import/a"), qint64(1000));
        QCOMPARE(audio.duration_ms("import/b"), qint64(-1));
        // A name first missed in the bundle is not kept missing once a file is added for it.
        QCOMPARE(audio.start("late"), Audio::Playback(0));
        QVERIFY(audio.add_file("late", dir.filePath("half.wav")));
        QVERIFY(audio.start("late") != 0);

        QtAudio qt(bundle, clock);
        QVERIFY(qt.add_file("import/a", dir.filePath("whole.wav")));
        const Audio::Playback q = qt.start("import/a");
        QVERIFY(qt.effect(q));
        QCOMPARE(qt.effect(q)->source(), QUrl::fromLocalFile(dir.filePath("whole.wav")));
        qt.stop_all();
    }

    // However long a sound and however many its loops, a playback's end never wraps round: past
    // the clock's longest wait it has none.
    void long_loops_never_end_early()
    {
        QTemporaryDir dir;
        QFile f(dir.filePath("slow.wav"));
        // 30 MiB of one-byte samples at 1 Hz (sparse on disk): a sound of almost a year.
        const quint32 bytes = 30 * 1024 * 1024;
        const QByteArray head = "RIFF" + le32(0) + "WAVE" + "fmt " + le32(16) + le16(1) + le16(1) + le32(1) + le32(1)
                                + le16(1) + le16(8) + "data" + le32(bytes);
        QVERIFY(f.open(QIODevice::WriteOnly) && f.write(head) == head.size() && f.resize(head.size() + bytes));
        f.close();
        RecordingAudio audio(bundle, clock);
        QSignalSpy spy(&audio, &Audio::ended);
        QVERIFY(audio.add_file("import/slow", f.fileName()));
        QCOMPARE(audio.duration_ms("import/slow"), qint64(bytes) * 1000);
        // Its length times these loops is 2^64 ms and 14 days more.
        const Audio::Playback p = audio.start("import/slow", 1172812403);
        clock.advance(std::numeric_limits<int>::max());
        QVERIFY(audio.playing(p));
        QVERIFY(spy.isEmpty());
        audio.stop_all();
    }

    // The Qt implementation with a real file. No sound device here: the effects play without
    // error and never stop by themselves, so the clock ends them.
    void qt_audio_plays_a_real_file()
    {
        QtAudio audio(bundle, clock);
        QSignalSpy spy(&audio, &Audio::ended);
        QVERIFY(audio.preload("hit_1"));
        // Two starts of one asset need an effect each, because volume belongs to the effect: with
        // a shared one, the second start would undo the 0.8.
        const Audio::Playback a = audio.start("hit_1", 0, 0.8);
        const Audio::Playback b = audio.start("hit_1");
        const Audio::Playback loop = audio.start("song", Audio::ENDLESS, 0.5);
        const QSoundEffect* effect = audio.effect(a);
        QVERIFY(effect && audio.effect(b) && effect != audio.effect(b));
        QCOMPARE(effect->source(), QUrl::fromLocalFile(PIB_DATA_DIR "/sounds/hit_1.wav"));
        QCOMPARE(effect->volume(), 0.8f);
        QCOMPARE(audio.effect(loop)->loopCount(), int(QSoundEffect::Infinite));
        audio.set_volume(loop, 0.1);
        QCOMPARE(audio.effect(loop)->volume(), 0.1f);
        QTest::qWait(200); // let the effects load and start for real
        // The wait took real time, but the manual clock has stood still since the starts, so a and
        // b end together here.
        clock.advance(audio.duration_ms("hit_1"));
        QCOMPARE(ended(spy), (QList<Audio::Playback>{a, b}));
        QVERIFY(!audio.effect(a) && audio.effect(loop));
        clock.advance(QtAudio::TAIL_MS);
        audio.stop_all();
        QVERIFY(!audio.effect(loop));
        QCOMPARE(audio.playing_count(), 0);
        // Runs the real event loop once more, so that a late report from an effect would arrive
        // and be counted.
        QTest::qWait(50);
        QCOMPARE(spy.count(), 2);
    }
};

// Supplies main with an application object and runs the private slots. The moc file is included
// below because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(TestAudio)
#include "test_audio.moc"
