/*
 * Checks the static noise calls of SoundControl against a recording back end, and the format of
 * the shipped camera sound. Each back-end test installs a local RecordingSoundEffects, makes calls
 * and reads what was recorded in its plays list. The installed pointer is shared by the whole
 * process, so every test has to leave it null for the next. The last test needs no back end: it
 * reads the WAV file byte by byte.
 */
#include "core/sound/sound_control.h"
#include "platform/sound/sound_effects.h"

#include <QFile>
#include <QtEndian>
#include <QtTest>

class TestSoundControl : public QObject {
    Q_OBJECT
private slots:
    // QtTest runs this after each test function, failed ones included, so the address of a test's
    // destroyed local is not left installed.
    void cleanup() { SoundControl::install(nullptr); }

    void silent_calls_play_nothing()
    {
        RecordingSoundEffects effects;
        SoundControl::install(&effects);
        for (int i = 0; i < 5; ++i) {
            SoundControl::random_noise();
            SoundControl::success_noise();
            SoundControl::fail_noise();
        }
        QVERIFY(effects.plays.isEmpty());
    }

    void camera_noise_plays_each_time()
    {
        RecordingSoundEffects effects;
        SoundControl::install(&effects);
        SoundControl::camera_noise();
        SoundControl::camera_noise();
        QCOMPARE(effects.plays, QStringList({"cameraSFX", "cameraSFX"}));
        QCOMPARE(SoundControl::installed(), &effects);
    }

    void without_a_back_end_everything_is_silent()
    {
        // Holds only because cleanup() has reset the pointer after the earlier tests.
        QCOMPARE(SoundControl::installed(), nullptr);
        SoundControl::camera_noise();
        SoundControl::random_noise();
    }

    // tools/art's shutter click: 16-bit PCM, 44.1 kHz, mono, about 0.3 s.
    void shipped_camera_sound_format()
    {
        QFile f(PIB_DATA_DIR "/sounds/cameraSFX.wav");
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray wav = f.readAll();
        // Ensures the fixed header offsets read below exist and that at least one data byte
        // follows them.
        QVERIFY(wav.size() > 44);
        auto u16 = [&](int at) { return qFromLittleEndian<quint16>(wav.constData() + at); };
        auto u32 = [&](int at) { return qFromLittleEndian<quint32>(wav.constData() + at); };
        QCOMPARE(wav.left(4), QByteArray("RIFF"));
        QCOMPARE(wav.mid(8, 4), QByteArray("WAVE"));
        QCOMPARE(wav.mid(12, 4), QByteArray("fmt "));
        QCOMPARE(u16(20), quint16(1));      // PCM
        QCOMPARE(u16(22), quint16(1));      // mono
        QCOMPARE(u32(24), quint32(44100));  // rate
        QCOMPARE(u16(34), quint16(16));     // bits
        QCOMPARE(wav.mid(36, 4), QByteArray("data"));
        const quint32 bytes = u32(40);
        // Also proves that no further chunk follows the samples.
        QCOMPARE(qsizetype(bytes), wav.size() - 44);
        // Two bytes a sample: 26460 bytes would be 13230 samples, or 0.3 s.
        const double seconds = bytes / 2.0 / 44100;
        QVERIFY2(seconds > 0.25 && seconds < 0.35, qPrintable(QString::number(seconds)));
        // It is not silent, and it ends in silence.
        qint16 peak = 0;
        // Steps one 16-bit sample at a time; the i + 1 test keeps a lone last byte from being read
        // as half a sample.
        for (int i = 44; i + 1 < wav.size(); i += 2)
            peak = std::max<qint16>(peak, std::abs(qFromLittleEndian<qint16>(wav.constData() + i)));
        QVERIFY(peak > 20000);
        QVERIFY(std::abs(qFromLittleEndian<qint16>(wav.constData() + wav.size() - 2)) < 200);
    }
};

QTEST_MAIN(TestSoundControl)
#include "test_sound_control.moc"
