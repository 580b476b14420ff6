// Imported sounds: the length of a PCM WAV file, read from its head as the import and the sound
// layer do, and a playback of it with any loop count. A length is -1 or what the file's own
// fields give (its data bytes over the byte rate of its first format chunk, which must be what
// its samples take); a file built from the input's numbers reads back the length it was built
// with, from its head alone; a file the layer takes plays with any loop count and ends when its
// loops have played (no overflow in its end time).
#include "core/sound/sound_control.h"
#include "fuzz_support.h"
#include "platform/audio/recording_audio.h"
#include "platform/manual_clock.h"

#include <QFile>
#include <QtEndian>

#include <algorithm>
#include <limits>

namespace {

quint16 u16(const QByteArray& b, qsizetype at) { return qFromLittleEndian<quint16>(b.constData() + at); }
quint32 u32(const QByteArray& b, qsizetype at) { return qFromLittleEndian<quint32>(b.constData() + at); }
QByteArray le16(quint16 v)
{
    QByteArray b(2, 0);
    qToLittleEndian(v, b.data());
    return b;
}
QByteArray le32(quint32 v)
{
    QByteArray b(4, 0);
    qToLittleEndian(v, b.data());
    return b;
}

// The fields of the first "fmt " and "data" chunks, walked here independently of the layer.
struct Wave {
    bool fmt = false, data = false, fmt_first = false;
    quint32 fmt_size = 0, rate = 0, byte_rate = 0, data_size = 0;
    quint16 format = 0, channels = 0, block_align = 0, bits = 0;
    qsizetype data_at = 0;
};
Wave walk(const QByteArray& head)
{
    Wave w;
    for (qsizetype at = 12; at + 8 <= head.size() && !w.data; at += 8 + qsizetype(u32(head, at + 4)) + (u32(head, at + 4) & 1)) {
        const QByteArray id = head.mid(at, 4);
        if (id == "fmt " && !w.fmt && at + 24 <= head.size()) {
            w.fmt = true;
            w.fmt_size = u32(head, at + 4);
            w.format = u16(head, at + 8);
            w.channels = u16(head, at + 10);
            w.rate = u32(head, at + 12);
            w.byte_rate = u32(head, at + 16);
            w.block_align = u16(head, at + 20);
            w.bits = u16(head, at + 22);
        } else if (id == "data") {
            w.data = true;
            w.fmt_first = w.fmt;
            w.data_size = u32(head, at + 4);
            w.data_at = at + 8;
        }
    }
    return w;
}

constexpr qsizetype HEAD = 4096; // what the layer reads of a file

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::init();
    static const QString dir = fuzz::scratch_dir(QStringLiteral("sound"));
    static ManualClock clock;
    static RecordingAudio audio(FileArea(dir, false), clock);
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const QString shown = QString::fromLatin1(bytes.left(48).toHex());

    const qint64 whole = Audio::wav_duration_ms(bytes, bytes.size());
    const qint64 head = Audio::wav_duration_ms(bytes.left(HEAD), bytes.size());
    FUZZ_CHECK(whole >= -1 && head >= -1);
    if (head >= 0) {
        const Wave w = walk(bytes.left(HEAD));
        FUZZ_CHECK(bytes.startsWith("RIFF") && bytes.mid(8, 4) == "WAVE" && w.fmt_first, shown);
        FUZZ_CHECK(w.fmt_size >= 16 && w.channels >= 1 && w.bits >= 1 && w.rate >= 1, shown);
        FUZZ_CHECK(w.block_align == w.channels * ((w.bits + 7) / 8) && w.byte_rate == quint64(w.rate) * w.block_align,
                   QStringLiteral("%1 channels of %2 bits at %3 Hz: block %4, %5 bytes a second: %6")
                       .arg(w.channels).arg(w.bits).arg(w.rate).arg(w.block_align).arg(w.byte_rate).arg(shown));
        const qint64 data_bytes = std::min<qint64>(w.data_size, std::max<qint64>(0, bytes.size() - w.data_at));
        FUZZ_CHECK(head == data_bytes * 1000 / w.byte_rate, shown);
    }

    // A file of the input's numbers: channels, rate, sample size, frames, a chunk before the data.
    if (size >= 12) {
        const quint16 channels = 1 + data[0] % 8;
        const quint32 rate = 8000 + u32(bytes, 1) % 184001;
        const quint16 bits = 8 * (1 + data[5] % 4);
        const quint32 frames = u32(bytes, 6) % 200000;
        const quint16 extra = u16(bytes, 10) % 3000;
        const quint16 block = channels * (bits / 8);
        const QByteArray fmt = le16(1) + le16(channels) + le32(rate) + le32(rate * block) + le16(block) + le16(bits);
        QByteArray file = "RIFF" + le32(0) + "WAVE" + "fmt " + le32(16) + fmt;
        if (extra)
            file += "LIST" + le32(extra) + QByteArray(extra + (extra & 1), 'x');
        file += "data" + le32(frames * block);
        const qint64 file_size = file.size() + qint64(frames) * block;
        const qint64 expected = qint64(frames) * 1000 / rate;
        FUZZ_CHECK(Audio::wav_duration_ms(file, file_size) == expected,
                   QStringLiteral("%1 channels, %2 Hz, %3 bits, %4 frames: %5 ms, not %6")
                       .arg(channels).arg(rate).arg(bits).arg(frames)
                       .arg(Audio::wav_duration_ms(file, file_size)).arg(expected));
    }

    // Taken by the layer as a file, whose sound runs on past the input's bytes now and then (a
    // sparse file up to the import's download cap), then played with a loop count from the
    // input: it ends on the clock once its loops have played, when that is within the clock's
    // longest wait, and otherwise plays on (never an end that wrapped round).
    const QString path = dir + QStringLiteral("/import.wav");
    FUZZ_CHECK(fuzz::put_file(path, bytes));
    static const qint64 TAILS[] = {0, 0, 1 << 20, SoundControl::DEFAULT_MAX_BYTES - 4096};
    const qint64 tail = size > 1 ? TAILS[data[size - 2] % std::size(TAILS)] : 0;
    if (tail > 0)
        FUZZ_CHECK(QFile::resize(path, bytes.size() + tail));
    // The head the layer reads: the input, then the tail's zeros.
    QByteArray file_head = bytes.left(HEAD);
    if (tail > 0)
        file_head += QByteArray(HEAD - file_head.size(), '\0');
    const qint64 length = Audio::wav_duration_ms(file_head, bytes.size() + tail);
    if (tail == 0)
        FUZZ_CHECK(length == head, shown);
    const bool taken = audio.add_file(QStringLiteral("import/x"), path);
    FUZZ_CHECK(taken == (length >= 0), shown);
    if (taken) {
        FUZZ_CHECK(audio.duration_ms(QStringLiteral("import/x")) == length);
        static const int LOOPS[] = {0, 1, 2, 1000, 1 << 20, 1172812403, Audio::ENDLESS - 1, Audio::ENDLESS, -5};
        const int loops = LOOPS[size > 0 ? data[size - 1] % std::size(LOOPS) : 0];
        const Audio::Playback p = audio.start(QStringLiteral("import/x"), loops);
        FUZZ_CHECK(p != 0 && audio.playing(p));
        constexpr qint64 longest = std::numeric_limits<int>::max();
        const qint64 times = std::max(1, loops);
        const bool ends = loops != Audio::ENDLESS && length <= longest / times;
        const qint64 total = ends ? length * times : longest;
        if (total > 0) {
            clock.advance(total - 1);
            FUZZ_CHECK(audio.playing(p), QStringLiteral("%1 ms x %2 ended early").arg(length).arg(loops));
        }
        clock.advance(1);
        FUZZ_CHECK(audio.playing(p) == !ends, QStringLiteral("%1 ms x %2: %3").arg(length).arg(loops).arg(ends ? "did not end" : "ended"));
        audio.stop_all();
        FUZZ_CHECK(audio.playing_count() == 0);
    }
    audio.calls.clear();
    audio.started.clear();
    return 0;
}
