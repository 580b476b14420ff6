/*
 * Turns a sound name into a checked asset and each start of it into a numbered playback with its
 * own end time. Lookups go through asset(), which reads the file's head once, keeps the result in
 * assets_ and hands a valid file to load(). start() then files an entry in running_, sets a clock
 * call for its end and lets the implementation make the sound. An entry in running_ is what makes
 * a playback alive: stop() and finish() remove it before calling halt(), so a later end report
 * finds nothing.
 */
#include "platform/audio/audio.h"

#include "core/diagnostics.h"
#include "platform/clock.h"

#include <QFile>
#include <QtEndian>
#include <algorithm>
#include <limits>

namespace {
constexpr qint64 HEAD_BYTES = 4096;
}

Audio::Audio(FileArea bundle, Clock& clock, QObject* parent)
    : QObject(parent), bundle_(std::move(bundle)), clock_(clock)
{
}

Audio::~Audio() = default;

// Refuses an empty name or one with a "/" before the path is built; "hit_1" gives
// "sounds/hit_1.wav".
QString Audio::relative_path(const QString& asset)
{
    if (asset.isEmpty() || asset.contains(u'/'))
        return {};
    const QString relative = QStringLiteral("sounds/") + asset + QStringLiteral(".wav");
    return FileArea::is_safe_relative(relative) ? relative : QString();
}

// Walks the RIFF chunks in the head until the data chunk, whose size over the byte rate gives the
// length. The format chunk has to come first, and both chunk headers must lie within the head. For
// 44100 Hz, 2 channels and 16 bits the block is 4 and the rate 176400 bytes a second, so 88200
// data bytes last 500 ms.
qint64 Audio::wav_duration_ms(const QByteArray& head, qint64 file_size)
{
    if (head.size() < 12 || !head.startsWith("RIFF") || head.mid(8, 4) != "WAVE")
        return -1;
    auto u16 = [&](qsizetype at) { return qFromLittleEndian<quint16>(head.constData() + at); };
    auto u32 = [&](qsizetype at) { return qFromLittleEndian<quint32>(head.constData() + at); };
    quint32 byte_rate = 0; // from the first format chunk
    for (qsizetype at = 12; at + 8 <= head.size();) {
        const QByteArray id = head.mid(at, 4);
        const quint32 size = u32(at + 4);
        const qsizetype body = at + 8;
        if (id == "fmt " && byte_rate == 0) {
            if (size < 16 || body + 16 > head.size())
                return -1;
            const quint16 format = u16(body);
            const quint16 channels = u16(body + 2);
            const quint32 rate = u32(body + 4);
            const quint16 block = u16(body + 12);
            const quint16 bits = u16(body + 14);
            if (format != 1 && format != 3 && format != 0xFFFE)
                return -1;
            // A length is only as true as the byte rate: it must be what the samples take.
            if (channels == 0 || bits == 0 || rate == 0 || block != channels * ((bits + 7) / 8)
                || u32(body + 8) != quint64(rate) * block)
                return -1;
            byte_rate = u32(body + 8);
        } else if (id == "data") {
            if (byte_rate == 0)
                return -1;
            // The stated size may exceed what the file holds, so it is capped at the bytes after
            // the chunk header.
            const qint64 bytes = std::min<qint64>(size, std::max<qint64>(0, file_size - body));
            return bytes * 1000 / byte_rate;
        }
        // RIFF chunks are padded to an even length: a chunk of size 5 is followed by one filler
        // byte.
        at = body + size + (size & 1);
    }
    return -1;
}

Audio::Asset Audio::read_asset(const QString& path)
{
    Asset out;
    QFile file(path);
    if (!path.isEmpty() && file.open(QIODevice::ReadOnly)) {
        out.file = file.fileName();
        out.duration_ms = wav_duration_ms(file.read(HEAD_BYTES), file.size());
    }
    return out;
}

// Failed lookups are kept too, with a length of -1, so a missing sound is read and traced once;
// add_file() can still replace that entry. The returned pointer stays valid as the map grows,
// since std::map does not move its elements.
const Audio::Asset* Audio::asset(const QString& name)
{
    auto found = assets_.find(name);
    if (found != assets_.end())
        return found->second.duration_ms < 0 ? nullptr : &found->second;
    const QString relative = relative_path(name);
    const Asset fresh = relative.isEmpty() ? Asset() : read_asset(bundle_.path(relative));
    const Asset& kept = assets_.emplace(name, fresh).first->second;
    if (kept.duration_ms < 0) {
        trace(QStringLiteral("[Audio] no sound asset: ") + name);
        return nullptr;
    }
    load(name, kept.file);
    return &kept;
}

bool Audio::preload(const QString& name)
{
    return asset(name) != nullptr;
}

qint64 Audio::duration_ms(const QString& name)
{
    const Asset* a = asset(name);
    return a ? a->duration_ms : -1;
}

bool Audio::add_file(const QString& name, const QString& file)
{
    const Asset fresh = read_asset(file);
    if (fresh.duration_ms < 0) {
        trace(QStringLiteral("[Audio] not a sound file: ") + file);
        return false;
    }
    assets_[name] = fresh;
    load(name, fresh.file);
    return true;
}

Audio::Playback Audio::start(const QString& name, int loops, double volume)
{
    const Asset* a = asset(name);
    if (!a)
        return 0;
    const Playback id = next_++;
    volume = std::clamp(volume, 0.0, 1.0);
    loops = std::max(1, loops);
    Running& r = running_[id];
    r.asset = name;
    r.volume = volume;
    r.started_ms = clock_.now_ms();
    // Past the clock's longest wait (24 days) a playback is as good as endless: no end is due.
    constexpr qint64 longest = std::numeric_limits<int>::max();
    // Comparing with longest / loops avoids overflow in the product. Three loops of 1500 ms give
    // 4500; with 1000 loops, an asset over 2147483 ms gets -1, no clock call, and plays until
    // stopped.
    r.length_ms = loops == ENDLESS || a->duration_ms > longest / loops ? -1 : a->duration_ms * loops;
    if (r.length_ms >= 0)
        r.end = clock_.call_later(int(r.length_ms), [this, id] { finish(id); });
    begin(id, name, a->file, loops, volume);
    return id;
}

void Audio::set_volume(Playback playback, double volume)
{
    auto found = running_.find(playback);
    if (found == running_.end())
        return;
    found->second.volume = std::clamp(volume, 0.0, 1.0);
    change_volume(playback, found->second.volume);
}

void Audio::stop(Playback playback)
{
    auto found = running_.find(playback);
    if (found == running_.end())
        return;
    running_.erase(found);
    halt(playback, false);
}

void Audio::stop_all()
{
    // stop() takes the entry out of the map, so begin() is a new one each time round.
    while (!running_.empty())
        stop(running_.begin()->first);
    silence();
}

bool Audio::playing(Playback playback) const
{
    return running_.count(playback) > 0;
}

double Audio::volume(Playback playback) const
{
    const auto found = running_.find(playback);
    return found == running_.end() ? 0.0 : found->second.volume;
}

QString Audio::asset_of(Playback playback) const
{
    const auto found = running_.find(playback);
    return found == running_.end() ? QString() : found->second.asset;
}

void Audio::media_ended(Playback playback)
{
    const auto found = running_.find(playback);
    if (found == running_.end())
        return;
    const Running& r = found->second;
    // For a length of 1000 ms, a report before 500 ms is dropped and the clock call set in start()
    // still ends the playback.
    if (r.length_ms < 0 || clock_.now_ms() - r.started_ms < r.length_ms / 2) {
        trace(QStringLiteral("[Audio] a false end report of ") + r.asset + QStringLiteral(" left unheard"));
        return;
    }
    finish(playback);
}

// Reached from the clock call and from media_ended(); whichever comes first removes the entry, so
// ended() goes out once.
void Audio::finish(Playback playback)
{
    auto found = running_.find(playback);
    if (found == running_.end())
        return;
    running_.erase(found);
    halt(playback, true);
    emit ended(playback);
}
