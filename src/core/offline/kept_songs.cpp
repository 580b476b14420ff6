/*
 * Downloads songs one at a time into unfinished files and moves each into place when it is whole.
 * An address passes through queue_, active_ and finishing_address_ in turn: start_next() takes it,
 * begin() asks for the bytes from where its file stops, on_head() judges the answer, on_data()
 * writes, and on_done() leads to finish() or fail(). The last check and rename run on a worker,
 * and finished() then starts the next song. fail() either sets a timed retry or gives up and moves
 * on. The index holds the rows and the folder the bytes; open() makes the two agree before songs
 * are added or removed.
 */
#include "core/offline/kept_songs.h"

#include "core/diagnostics.h"
#include "platform/clock.h"
#include "platform/file_area.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <optional>

namespace {
const QString TAG = QStringLiteral("[KeptSongs] ");
const QString PART = QStringLiteral(".part");
// 2^40 bytes. Whole numbers up to 2^53 are exact as a double, the form in which the index stores
// lengths.
constexpr qint64 MAX_LENGTH = qint64(1) << 40;

bool keepable(const QString& address)
{
    return address.startsWith(QLatin1String("http://")) && address.size() <= KeptSongs::MAX_ADDRESS &&
           QUrl(address, QUrl::StrictMode).isValid();
}

struct ContentRange {
    qint64 first = -1; // -1 with "bytes */TOTAL"
    qint64 last = -1;
    qint64 total = -1;
};

// Digits only, so a sign or a space fails. With at most 15 of them the largest value is
// 999,999,999,999,999, so the conversion cannot overflow.
std::optional<qint64> number(QByteArrayView text)
{
    if (text.isEmpty() || text.size() > 15)
        return std::nullopt;
    for (char c : text)
        if (c < '0' || c > '9')
            return std::nullopt;
    return text.toLongLong();
}

// "bytes FIRST-LAST/TOTAL" or "bytes */TOTAL".
std::optional<ContentRange> parse_content_range(const QByteArray& header)
{
    const QByteArray text = header.trimmed();
    if (!text.startsWith("bytes "))
        return std::nullopt;
    const QByteArray rest = text.mid(6).trimmed();
    const qsizetype slash = rest.indexOf('/');
    if (slash < 0)
        return std::nullopt;
    ContentRange range;
    const auto total = number(QByteArrayView(rest).sliced(slash + 1));
    if (!total)
        return std::nullopt;
    range.total = *total;
    const QByteArrayView span = QByteArrayView(rest).first(slash);
    if (span == "*")
        return range;
    const qsizetype dash = span.indexOf('-');
    if (dash < 0)
        return std::nullopt;
    const auto first = number(span.first(dash));
    const auto last = number(span.sliced(dash + 1));
    if (!first || !last || *first > *last || *last >= range.total)
        return std::nullopt;
    range.first = *first;
    range.last = *last;
    return range;
}

bool sync_fd(const QString& path, int flags)
{
    const int fd = ::open(QFile::encodeName(path).constData(), flags | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

// Off the UI thread: the unfinished file, exactly `length` long, synced, renamed over the kept
// name and its folder synced, so that a crash leaves either no kept file or the whole one.
bool sync_and_rename(const QString& part, const QString& whole, qint64 length)
{
    struct stat info {};
    if (::stat(QFile::encodeName(part).constData(), &info) != 0 || info.st_size != length)
        return false;
    // Must come before the rename: otherwise a crash could leave the final name on a file whose
    // bytes never reached the disk.
    if (!sync_fd(part, O_RDONLY))
        return false;
    if (::rename(QFile::encodeName(part).constData(), QFile::encodeName(whole).constData()) != 0)
        return false;
    // A failure here comes after the rename, so the final name may exist although false is
    // returned; finished() then erases both names.
    return sync_fd(QFileInfo(whole).absolutePath(), O_RDONLY | O_DIRECTORY);
}
} // namespace

KeptSongs::KeptSongs(Services services, QObject* parent) : QObject(parent), services_(services) {}

KeptSongs::~KeptSongs()
{
    finishing_.cancel();
    transfer_.cancel();
}

// The hash gives a name of fixed length with no character taken from the address, and the same
// address finds its file again after a restart.
QString KeptSongs::file_for(const QString& address)
{
    const QByteArray hash = QCryptographicHash::hash(address.toUtf8(), QCryptographicHash::Sha256).toHex().left(40);
    return FOLDER + u'/' + QString::fromLatin1(hash) + QStringLiteral(".mp4");
}

QString KeptSongs::part_for(const QString& address)
{
    return file_for(address) + PART;
}

void KeptSongs::open()
{
    if (opened_)
        return;
    opened_ = true;
    load();
    const FileArea& storage = services_.storage;
    bool changed = false;
    for (auto it = songs_.begin(); it != songs_.end();) {
        Song& song = it.value();
        if (song.whole) {
            const qint64 size = storage.size(file_for(song.address));
            if (size != song.total) {
                // Cut short (or grown) since it was kept: never played as it is. A shorter one
                // is carried on from where it stops.
                trace(TAG + QStringLiteral("a kept song is not its length (%1 of %2 bytes): %3")
                                .arg(size)
                                .arg(song.total)
                                .arg(song.address));
                song.whole = false;
                changed = true;
                // If 600 of 1000 bytes are left, they become the unfinished file and the next
                // keep() asks from byte 600. A longer file cannot be carried on and is removed;
                // its row then goes below unless an unfinished file is there.
                if (size > 0 && size < song.total)
                    QFile::rename(storage.path(file_for(song.address)), storage.path(part_for(song.address)));
                else
                    storage.remove(file_for(song.address));
            }
        }
        if (!song.whole) {
            const qint64 size = part_size(song.address);
            // A row needs bytes: a song that was queued but received nothing does not come back
            // after a restart. An unfinished file longer than its song cannot be the start of it.
            if (size <= 0 || (song.total > 0 && size > song.total)) {
                storage.remove(part_for(song.address));
                it = songs_.erase(it);
                changed = true;
                continue;
            }
        }
        ++it;
    }
    // Anything else in the folder is not ours to keep.
    const QString folder = storage.path(FOLDER);
    QSet<QString> named{QFileInfo(INDEX).fileName()};
    // One name per song, chosen by its state, so an unfinished file left beside a kept one is
    // removed as well.
    for (const Song& song : std::as_const(songs_))
        named << QFileInfo(song.whole ? file_for(song.address) : part_for(song.address)).fileName();
    const QStringList present = QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& name : present) {
        if (!named.contains(name) && QFile::remove(folder + u'/' + name))
            trace(TAG + QStringLiteral("removed a file no kept song names: ") + name);
    }
    if (changed)
        save();
}

void KeptSongs::load()
{
    const FileArea& storage = services_.storage;
    const qint64 size = storage.size(INDEX);
    if (size <= 0)
        return;
    // Checked before the read, so an oversized index is not loaded into memory. After this and the
    // other early returns songs_ stays empty, and open() then removes the song files as unnamed.
    if (size > MAX_INDEX_BYTES) {
        trace(TAG + QStringLiteral("index too large, not read: %1 bytes").arg(size));
        return;
    }
    QByteArray bytes;
    if (!storage.read(INDEX, &bytes))
        return;
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
    if (!doc.isObject()) {
        trace(TAG + QStringLiteral("index unreadable: ") + error.errorString());
        return;
    }
    const QJsonObject root = doc.object();
    const QJsonArray list = root.value(QStringLiteral("songs")).toArray();
    int dropped = 0;
    for (const QJsonValue& value : list) {
        if (songs_.size() >= MAX_SONGS) {
            ++dropped;
            continue;
        }
        const QJsonObject o = value.toObject();
        Song song;
        song.address = o.value(QStringLiteral("address")).toString();
        song.twin = o.value(QStringLiteral("twin")).toString();
        song.total = qint64(o.value(QStringLiteral("total")).toDouble(-1));
        song.etag = o.value(QStringLiteral("etag")).toString().toLatin1();
        song.seq = qint64(o.value(QStringLiteral("seq")).toDouble(-1));
        song.whole = o.value(QStringLiteral("whole")).toBool();
        // Missing numbers were read as -1 and fail here. Of two rows with one address the first
        // wins. A whole song needs a length, because open() and playable_file() compare its file
        // with it.
        if (!keepable(song.address) || songs_.contains(song.address) || song.twin.size() > MAX_ADDRESS ||
            song.total < 0 || song.total > MAX_LENGTH || song.etag.size() > MAX_ETAG || song.seq < 0 ||
            (song.whole && song.total <= 0)) {
            ++dropped;
            continue;
        }
        // Keeps new numbers above every loaded one, so oldest() still tells the right order after
        // a restart.
        next_seq_ = std::max(next_seq_, song.seq + 1);
        songs_.insert(song.address, song);
    }
    if (dropped > 0)
        trace(TAG + QStringLiteral("index rows dropped: %1").arg(dropped));
}

void KeptSongs::save() const
{
    QList<Song> ordered = songs_.values();
    std::sort(ordered.begin(), ordered.end(), [](const Song& a, const Song& b) { return a.seq < b.seq; });
    QJsonArray list;
    for (const Song& song : ordered) {
        QJsonObject o;
        o.insert(QStringLiteral("address"), song.address);
        if (!song.twin.isEmpty())
            o.insert(QStringLiteral("twin"), song.twin);
        o.insert(QStringLiteral("total"), double(song.total));
        if (!song.etag.isEmpty())
            o.insert(QStringLiteral("etag"), QString::fromLatin1(song.etag));
        o.insert(QStringLiteral("seq"), double(song.seq));
        o.insert(QStringLiteral("whole"), song.whole);
        list.append(o);
    }
    QJsonObject root;
    root.insert(QStringLiteral("songs"), list);
    services_.storage.write(INDEX, QJsonDocument(root).toJson(QJsonDocument::Compact));
}

void KeptSongs::drop_unlisted(const QSet<QString>& listed)
{
    open();
    // Collected first, as remove() changes songs_. An empty listed set removes every song.
    QStringList gone;
    for (const Song& song : std::as_const(songs_))
        if (!listed.contains(song.address))
            gone << song.address;
    for (const QString& address : std::as_const(gone)) {
        trace(TAG + QStringLiteral("no longer in the catalogues, removed: ") + address);
        remove(address);
    }
}

qint64 KeptSongs::part_size(const QString& address) const
{
    return services_.storage.size(part_for(address));
}

KeptSongs::State KeptSongs::state(const QString& address) const
{
    // The order matters: an active or waiting song has a row in songs_ too and would otherwise
    // show as paused.
    if (address == active_)
        return State::Downloading;
    if (queue_.contains(address))
        return State::Waiting;
    const auto it = songs_.constFind(address);
    if (it == songs_.cend())
        return State::None;
    return it->whole ? State::Kept : State::Paused;
}

double KeptSongs::progress(const QString& address) const
{
    const auto it = songs_.constFind(address);
    if (it == songs_.cend())
        return 0;
    if (it->whole)
        return 1;
    if (it->total <= 0)
        return 0;
    // The active song uses the counters because part_ may still buffer bytes that the file's size
    // does not show. 250 of 1000 bytes give 0.25.
    const qint64 have = address == active_ ? from_ + written_ : std::max<qint64>(part_size(address), 0);
    return std::clamp(double(have) / double(it->total), 0.0, 1.0);
}

qint64 KeptSongs::reserved(const Song& song) const
{
    // An unfinished song claims its full length, so that its rest still has room: 1000 announced
    // and 300 here count as 1000. Before the length is known, the bytes present count.
    return song.whole ? song.total : std::max(song.total, part_size(song.address));
}

qint64 KeptSongs::used_bytes() const
{
    qint64 used = 0;
    for (const Song& song : songs_)
        used += reserved(song);
    return used;
}

QStringList KeptSongs::addresses() const
{
    return songs_.keys();
}

QString KeptSongs::playable_file(const QString& link) const
{
    if (link.isEmpty())
        return {};
    for (const Song& song : songs_) {
        if (!song.whole || (song.address != link && song.twin != link))
            continue;
        const QString relative = file_for(song.address);
        // Measured at each call, as the file may have changed since open().
        if (services_.storage.size(relative) != song.total)
            return {};
        return services_.storage.path(relative);
    }
    return {};
}

QString KeptSongs::oldest(const QString& except) const
{
    const Song* best = nullptr;
    for (const Song& song : songs_) {
        // The active and finishing songs are passed over because their files are in use.
        // finished() gives a new seq, so a kept song's age counts from its completion.
        if (song.address == except || song.address == active_ || song.address == finishing_address_)
            continue;
        if (!best || song.seq < best->seq)
            best = &song;
    }
    return best ? best->address : QString();
}

void KeptSongs::keep(const QString& address, const QString& twin)
{
    open();
    if (!keepable(address)) {
        trace(TAG + QStringLiteral("not a song that can be kept: ") + address.left(200));
        return;
    }
    Song& song = songs_[address];
    if (song.address.isEmpty()) {
        // The new row is already counted here, so the test lets exactly MAX_SONGS in.
        if (songs_.size() > MAX_SONGS) {
            songs_.remove(address);
            trace(TAG + QStringLiteral("too many kept songs"));
            return;
        }
        song.address = address;
        song.seq = next_seq_++;
    }
    if (twin.size() <= MAX_ADDRESS && twin != address)
        song.twin = twin;
    if (song.whole || address == active_ || address == finishing_address_ || queue_.contains(address))
        return;
    save();
    queue_ << address;
    emit changed(address);
    // While a retry is pending nothing is started here: its timer goes on with the queue itself.
    if (active_.isEmpty() && !retry_.pending())
        start_next();
}

void KeptSongs::start_next()
{
    if (!active_.isEmpty() || !finishing_address_.isEmpty() || queue_.isEmpty())
        return;
    // Reset here and not in begin(): a retry or a restart calls begin() directly and must keep its
    // counts.
    attempts_ = 0;
    restarted_ = false;
    begin(queue_.takeFirst());
}

void KeptSongs::begin(const QString& address)
{
    active_ = address;
    const Song& song = songs_[address];
    from_ = std::max<qint64>(part_size(address), 0);
    if (song.total > 0 && from_ > song.total) {
        services_.storage.remove(part_for(address));
        from_ = 0;
    }
    written_ = 0;
    // No percentage equals -1, so the first emit_progress() emits.
    shown_percent_ = -1;
    if (song.total > 0 && from_ == song.total) {
        // Every byte came before the last run ended: only the check and the rename are left.
        finish();
        return;
    }
    SongTransfer::Request request;
    request.url = QUrl(address);
    request.from = from_;
    // With If-Range a server sends the rest only if the file is unchanged, and otherwise the whole
    // file with status 200, which on_head() takes from byte 0.
    if (from_ > 0)
        request.if_range = song.etag;
    trace(TAG + QStringLiteral("download %1 from byte %2").arg(address).arg(from_));
    // Set before the start, so the wait for the connection counts as silence too.
    last_byte_ms_ = services_.clock.now_ms();
    stall_ = services_.clock.call_later(services_.stall_ms, [this] { check_stall(); });
    emit changed(address);
    transfer_ = services_.transfer.start(
        request, SongTransfer::Callbacks{[this](const SongTransfer::Head& head) { return on_head(head); },
                                         [this](const QByteArray& bytes) { return on_data(bytes); },
                                         [this](const QString& error) { on_done(error); }});
}

void KeptSongs::check_stall()
{
    if (active_.isEmpty())
        return;
    // The timer is not moved at each byte; it works out what is left when it fires. With 20,000 ms
    // allowed and the last byte 5,000 ms ago, it looks again in 15,000.
    const qint64 quiet = services_.clock.now_ms() - last_byte_ms_;
    if (quiet >= services_.stall_ms) {
        transfer_.cancel();
        fail(QStringLiteral("no byte for %1 ms").arg(quiet), true);
        return;
    }
    stall_ = services_.clock.call_later(int(services_.stall_ms - quiet), [this] { check_stall(); });
}

bool KeptSongs::on_head(const SongTransfer::Head& head)
{
    last_byte_ms_ = services_.clock.now_ms();
    // fail() may remove this row, so song must not be used after it; each failing branch returns
    // instead.
    Song& song = songs_[active_];
    qint64 total = -1;
    bool truncate = false;
    // Only two known tags can differ; a missing one proves nothing.
    const bool etag_differs = !song.etag.isEmpty() && !head.etag.isEmpty() && head.etag != song.etag;
    if (head.status == 206) {
        const auto range = parse_content_range(head.content_range);
        // With 600 of 1000 bytes here, only "bytes 600-999/1000" with a length of 400, or none
        // given, fits. Bytes from any other place would be appended at the wrong spot and could
        // still give a file of the right size.
        const bool fits = range && range->first == from_ && range->last == range->total - 1 &&
                          (song.total <= 0 || range->total == song.total) && !etag_differs &&
                          (head.length < 0 || head.length == range->total - from_);
        if (!fits) {
            // Not the rest of the same file: start again from nothing, once.
            trace(TAG + QStringLiteral("the server's range does not continue the file: ") +
                  QString::fromLatin1(head.content_range.left(100)));
            services_.storage.remove(part_for(active_));
            if (restarted_) {
                fail(QStringLiteral("range refused twice"), false);
                return false;
            }
            // Forgotten, so that the new request asks for everything and is compared with nothing
            // old.
            song.total = 0;
            song.etag.clear();
            restarted_ = true;
            const QString address = active_;
            transfer_.cancel();
            // Queued, because begin() starts a new transfer and this code runs inside a callback
            // of the old one. active_ stays set until then and holds the place; if remove() comes
            // in between, the test fails and nothing starts.
            QMetaObject::invokeMethod(this, [this, address] {
                if (active_ == address) {
                    active_.clear();
                    begin(address);
                }
            }, Qt::QueuedConnection);
            return false;
        }
        total = range->total;
    } else if (head.status == 200) {
        // The whole file, from the start (a changed file, or a server without ranges).
        if (head.length <= 0) {
            // Without a length neither the room nor the end of the song could be checked.
            fail(QStringLiteral("no length given"), false);
            return false;
        }
        total = head.length;
        truncate = true;
        from_ = 0;
    } else if (head.status == 416 && from_ > 0) {
        const auto range = parse_content_range(head.content_range);
        if (range && range->total == from_ && (song.total <= 0 || song.total == from_) && !etag_differs) {
            song.total = from_;
            transfer_.cancel();
            QMetaObject::invokeMethod(this, [this, address = active_] {
                if (active_ == address)
                    finish();
            }, Qt::QueuedConnection);
            return false;
        }
        services_.storage.remove(part_for(active_));
        fail(QStringLiteral("the unfinished file is longer than the song"), true);
        return false;
    } else {
        // A 503 may pass, so it is tried again; a 404 is final.
        fail(QStringLiteral("HTTP %1").arg(head.status), head.status >= 500 || head.status == 0);
        return false;
    }
    if (total > MAX_LENGTH || total > services_.budget_bytes) {
        // Copied first, since fail() clears active_.
        const QString address = active_;
        fail(QStringLiteral("%1 bytes, more than the budget").arg(total), false);
        remove(address);
        emit too_big(address);
        return false;
    }
    qint64 others = 0;
    for (const Song& other : std::as_const(songs_))
        if (other.address != active_)
            others += reserved(other);
    // The song's own unfinished bytes are left out of others, as total includes them. With a
    // budget of 100, 70 for the others and 40 for this one do not fit. Bytes already here stay for
    // a later keep().
    if (others + total > services_.budget_bytes) {
        const QString address = active_;
        fail(QStringLiteral("no room: %1 bytes kept, %2 more").arg(others).arg(total), false);
        emit room_needed(address);
        return false;
    }
    // Saved before the first byte is written, so that after a restart the unfinished file can be
    // checked against its length.
    song.total = total;
    song.etag = head.etag.left(MAX_ETAG);
    save();

    QDir().mkpath(services_.storage.path(FOLDER));
    part_.setFileName(services_.storage.path(part_for(active_)));
    if (!part_.open(truncate ? QIODevice::WriteOnly | QIODevice::Truncate : QIODevice::WriteOnly | QIODevice::Append)) {
        fail(QStringLiteral("cannot write: ") + part_.errorString(), false);
        return false;
    }
    emit_progress();
    return true;
}

bool KeptSongs::on_data(const QByteArray& bytes)
{
    last_byte_ms_ = services_.clock.now_ms();
    const Song& song = songs_[active_];
    // With 990 of 1000 bytes here, 20 more make 1010: the unfinished file is dropped and the retry
    // starts from byte 0.
    if (from_ + written_ + bytes.size() > song.total) {
        // More than announced: the file on the server is not the one it described.
        part_.close();
        services_.storage.remove(part_for(active_));
        fail(QStringLiteral("more bytes than announced"), true);
        return false;
    }
    // Not tried again: a full disk, for instance, would refuse the same bytes next time.
    if (part_.write(bytes) != bytes.size()) {
        fail(QStringLiteral("cannot write: ") + part_.errorString(), false);
        return false;
    }
    written_ += bytes.size();
    emit_progress();
    return true;
}

void KeptSongs::emit_progress()
{
    // Rounded down, so 999 of 1000 bytes show 99. An unchanged percentage emits nothing, which
    // spares the listeners a signal for each block.
    const int percent = int(std::floor(progress(active_) * 100));
    if (percent == shown_percent_)
        return;
    shown_percent_ = percent;
    emit changed(active_);
}

void KeptSongs::on_done(const QString& error)
{
    if (active_.isEmpty())
        return;
    transfer_ = Handle();
    // Flushed before the size is measured, as buffered bytes would be missing from it. What came
    // before an error also reaches the file, and the retry goes on after it.
    const bool flushed = !part_.isOpen() || part_.flush();
    part_.close();
    if (!error.isEmpty()) {
        fail(error, true);
        return;
    }
    if (!flushed) {
        fail(QStringLiteral("cannot write the song's last bytes"), false);
        return;
    }
    const qint64 size = part_size(active_);
    if (size != songs_[active_].total) {
        // The connection ended early without saying so: carry on from where it stopped.
        fail(QStringLiteral("ended at byte %1 of %2").arg(size).arg(songs_[active_].total), true);
        return;
    }
    finish();
}

void KeptSongs::finish()
{
    stall_.cancel();
    const QString address = active_;
    const qint64 total = songs_[address].total;
    // The place passes from active_ to finishing_address_, which keeps start_next() from beginning
    // another song during the rename.
    active_.clear();
    finishing_address_ = address;
    remove_when_finished_ = false;
    emit changed(address);
    // Paths and length are worked out here and copied, so the worker uses no member.
    finishing_.start([part = services_.storage.path(part_for(address)), whole = services_.storage.path(file_for(address)),
                      total] { return sync_and_rename(part, whole, total); },
                     [this, address](bool ok) { finished(address, ok); });
}

void KeptSongs::finished(const QString& address, bool ok)
{
    finishing_address_.clear();
    auto it = songs_.find(address);
    // A remove() during the rename only set the flag; now that the worker has ended, the files can
    // go.
    if (remove_when_finished_ || it == songs_.end()) {
        remove_when_finished_ = false;
        erase(address);
    } else if (ok) {
        it->whole = true;
        it->seq = next_seq_++;
        save();
        trace(TAG + QStringLiteral("kept %1 (%2 bytes)").arg(address).arg(it->total));
    } else {
        trace(TAG + QStringLiteral("could not put the song in place: ") + address);
        erase(address);
    }
    emit changed(address);
    start_next();
}

void KeptSongs::fail(const QString& why, bool try_again)
{
    const QString address = active_;
    trace(TAG + QStringLiteral("download stopped (%1): %2").arg(why, address));
    stop_active();
    // Each entry of RETRY_MS is the wait before one retry, so a song gets one attempt more than
    // there are entries.
    if (try_again && attempts_ < int(std::size(RETRY_MS))) {
        const int wait = RETRY_MS[attempts_++];
        retry_ = services_.clock.call_later(wait, [this, address] {
            // The song may have been removed during the wait; then the next in the queue gets its
            // turn.
            if (songs_.contains(address) && active_.isEmpty() && finishing_address_.isEmpty()) {
                queue_.removeAll(address);
                begin(address);
            } else {
                start_next();
            }
        });
        // Shown as going on: it is, after the wait.
        queue_.removeAll(address);
        queue_.prepend(address);
        emit changed(address);
        return;
    }
    // Nothing of it on the device: no longer an unfinished song either.
    if (part_size(address) <= 0 && songs_.contains(address) && !songs_[address].whole) {
        songs_.remove(address);
        save();
    }
    emit changed(address);
    start_next();
}

void KeptSongs::stop_active()
{
    // Cancelled before part_ is closed, so that no block arrives for a closed file. The unfinished
    // file stays on disk.
    transfer_.cancel();
    stall_.cancel();
    if (part_.isOpen()) {
        part_.flush();
        part_.close();
    }
    active_.clear();
}

void KeptSongs::remove(const QString& address)
{
    open();
    queue_.removeAll(address);
    if (address == active_) {
        stop_active();
        retry_.cancel();
    }
    if (address == finishing_address_) {
        // The worker is using the files, so finished() erases them and emits changed().
        remove_when_finished_ = true;
        return;
    }
    // An address with no row and no file changes nothing, so no signal is sent.
    if (!songs_.contains(address) && part_size(address) < 0 && services_.storage.size(file_for(address)) < 0)
        return;
    erase(address);
    emit changed(address);
    if (active_.isEmpty() && !retry_.pending())
        start_next();
}

void KeptSongs::erase(const QString& address)
{
    // A song may have a file under either name, so both are removed; the signal is left to the
    // caller.
    services_.storage.remove(file_for(address));
    services_.storage.remove(part_for(address));
    if (songs_.remove(address) > 0)
        save();
}
