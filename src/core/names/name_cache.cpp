/*
 * One run goes from a plan to a queue to single recordings. A worker reads the catalogues, lists
 * the names still without a recording and sweeps the cache folder; planned() takes the result,
 * fills the queue and starts the run's time limit. From there record_next() starts one process and
 * returns, and recorded() or the recording's timeout calls it again until the queue, the cache's
 * room or the time is used up. These ends meet in finish(), which reports once per run. process_
 * is set only while a recording is under way, and current_ is its name.
 */
#include "core/names/name_cache.h"

#include "core/catalogue/check_xml_update.h"
#include "core/diagnostics.h"
#include "platform/audio/audio.h"
#include "platform/clock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

namespace {
constexpr qint64 HEAD_BYTES = 4096;
const QString PART_SUFFIX = QStringLiteral(".record"); // swept at start with the other unfinished writes

QString language_of(const QString& catalogue)
{
    return catalogue.contains(QStringLiteral("cy")) ? QStringLiteral("cy") : QStringLiteral("en");
}
} // namespace

const QStringList& NameCache::catalogues()
{
    static const QStringList names{
        QStringLiteral("xml/language_cy.xml"), QStringLiteral("xml/language_en.xml"),
        QStringLiteral("xml/cy-vod.xml"),      QStringLiteral("xml/en-vod.xml"),
        QStringLiteral("xml/game_cy.xml"),     QStringLiteral("xml/game_en.xml"),
        QStringLiteral("xml/story_cy.xml"),    QStringLiteral("xml/story_en.xml")};
    return names;
}

QStringList NameCache::arguments(const QString& language, const QString& out_file)
{
    // tools/make-name-sounds.sh records the shipped names with these same settings.
    return {QStringLiteral("-v"), language == u"cy" ? QStringLiteral("cy") : QStringLiteral("en"),
            QStringLiteral("-s"), QStringLiteral("140"), QStringLiteral("-p"), QStringLiteral("60"),
            QStringLiteral("-a"), QStringLiteral("150"), QStringLiteral("-w"), out_file, QStringLiteral("--stdin")};
}

// Each unprintable character becomes a space before simplified() joins the runs, so words parted
// by a tab stay apart: "Ci\tMawr" becomes "Ci Mawr". No line break is left, so the one
// record_next() adds ends the text.
QString NameCache::spoken_text(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (QChar c : text)
        out += c.isPrint() ? c : QChar(u' ');
    return out.simplified();
}

NameCache::NameCache(Services services, QObject* parent) : QObject(parent), services_(std::move(services)) {}

NameCache::~NameCache()
{
    stop_recording();
    // Stopped recordings end at once; their processes are reaped before they go.
    for (QProcess* stopped : findChildren<QProcess*>())
        stopped->waitForFinished(1000);
}

void NameCache::run()
{
    if (running_)
        return;
    // Set before the worker starts, so a second run() during the planning does nothing.
    running_ = true;
    made_ = 0;
    planning_.start([files = services_.files, limits = services_.limits] { return plan(files, limits); },
                    [this](const Plan& p) { planned(p); });
}

NameCache::Plan NameCache::plan(const Files& files, Limits limits)
{
    Plan out;
    QSet<QString> wanted;
    bool full = false;
    for (const QString& catalogue : catalogues()) {
        const QDomDocument doc = CheckXMLUpdate::local_copy(files, catalogue, &out.notes);
        for (const SpokenNames::Name& name : SpokenNames::names_in(doc, language_of(catalogue))) {
            if (wanted.contains(name.key))
                continue;
            // The break leaves only this catalogue; later ones are still read, but their first new
            // name stops them too.
            if (wanted.size() >= limits.names) {
                full = true;
                break;
            }
            // Entered before the checks below, because the sweep keeps only recordings whose key
            // is in wanted: a name already recorded must count although it is not missing.
            wanted.insert(name.key);
            if (spoken_text(name.text).size() > limits.text_chars || files.bundle.exists(SpokenNames::bundle_path(name.key)) ||
                files.storage.exists(SpokenNames::cache_path(name.key)))
                continue;
            out.missing << name;
        }
    }
    if (full)
        out.notes << QStringLiteral("[NameCache] more than %1 names: the rest stay silent").arg(limits.names);
    // What no catalogue names any more goes, and so does anything else in the folder.
    const QDir dir(files.storage.path(QStringLiteral("names")));
    for (const QFileInfo& file : dir.entryInfoList(QDir::Files | QDir::Hidden)) {
        const QString key = file.fileName().chopped(file.fileName().endsWith(u".wav") ? 4 : 0);
        // Both conditions are needed: a .wav.record left by a broken run has the wrong ending, and
        // a recording of a name past the limit is not in wanted. Both are removed.
        if (file.fileName().endsWith(u".wav") && wanted.contains(key))
            out.cache_bytes += file.size();
        else
            QFile::remove(file.filePath());
    }
    return out;
}

void NameCache::planned(const Plan& p)
{
    for (const QString& note : p.notes)
        trace(note);
    queue_ = p.missing;
    cache_bytes_ = p.cache_bytes;
    if (queue_.isEmpty() || services_.program.isEmpty()) {
        if (!queue_.isEmpty())
            trace(QStringLiteral("[NameCache] no speech program: %1 names stay silent").arg(queue_.size()));
        finish();
        return;
    }
    // Counts from here, so the planning is not part of run_ms. The + 1 is the name being recorded,
    // which has left the queue.
    run_timeout_ = services_.clock.call_later(services_.limits.run_ms, [this] {
        trace(QStringLiteral("[NameCache] out of time: %1 names stay silent").arg(queue_.size() + 1));
        finish();
    });
    QDir().mkpath(services_.files.storage.path(QStringLiteral("names")));
    record_next();
}

void NameCache::record_next()
{
    if (queue_.isEmpty()) {
        finish();
        return;
    }
    if (cache_bytes_ >= services_.limits.cache_bytes) {
        trace(QStringLiteral("[NameCache] the cache is full: %1 names stay silent").arg(queue_.size()));
        finish();
        return;
    }
    current_ = queue_.takeFirst();
    const QString part = services_.files.storage.path(SpokenNames::cache_path(current_.key) + PART_SUFFIX);
    QFile::remove(part);
    process_ = std::make_unique<QProcess>();
    process_->setProgram(services_.program);
    process_->setArguments(arguments(current_.language, part));
    process_->setStandardOutputFile(QProcess::nullDevice());
    process_->setStandardErrorFile(QProcess::nullDevice());
    connect(process_.get(), &QProcess::finished, this, &NameCache::recorded);
    // A process that cannot start never emits finished, so the run must end here. A crash does
    // emit it and is judged in recorded().
    connect(process_.get(), &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        if (error != QProcess::FailedToStart)
            return;
        trace(QStringLiteral("[NameCache] the speech program does not start: ") + services_.program);
        finish();
    });
    recording_timeout_ = services_.clock.call_later(services_.limits.recording_ms, [this] {
        trace(QStringLiteral("[NameCache] a recording took too long: ") + current_.key);
        stop_recording();
        record_next();
    });
    process_->start();
    // QProcess holds these bytes until the program can take them, and the closed channel then
    // marks the end of its input.
    process_->write(spoken_text(current_.text).toUtf8() + '\n');
    process_->closeWriteChannel();
}

void NameCache::recorded()
{
    recording_timeout_.cancel();
    const bool clean = process_ && process_->exitStatus() == QProcess::NormalExit && process_->exitCode() == 0;
    if (process_) {
        process_->disconnect(this);
        process_.release()->deleteLater(); // inside its own signal
    }
    const QString part = services_.files.storage.path(SpokenNames::cache_path(current_.key) + PART_SUFFIX);
    const QString kept = services_.files.storage.path(SpokenNames::cache_path(current_.key));
    QFile file(part);
    const qint64 size = file.size();
    // A clean exit alone is not enough: the file must exist (a missing one has size 0), keep to
    // the limit, and show a WAV length above zero. The full size is passed along because only the
    // first 4096 bytes are read.
    bool good = clean && size > 0 && size <= services_.limits.file_bytes && file.open(QIODevice::ReadOnly) &&
                Audio::wav_duration_ms(file.read(HEAD_BYTES), size) > 0;
    file.close();
    // With 16,700,000 bytes kept, a recording of 100,000 would pass the default 16,777,216, so it
    // is dropped and the run ends.
    const bool fits = cache_bytes_ + size <= services_.limits.cache_bytes;
    good = good && fits;
    if (good) {
        // QFile::rename() does not replace an existing file.
        QFile::remove(kept);
        good = QFile::rename(part, kept);
    }
    if (good) {
        cache_bytes_ += size;
        ++made_;
    } else {
        QFile::remove(part);
        trace(QStringLiteral("[NameCache] no recording kept for ") + current_.key);
        if (!fits) {
            trace(QStringLiteral("[NameCache] the cache is full: %1 names stay silent").arg(queue_.size() + 1));
            finish();
            return;
        }
    }
    record_next();
}

void NameCache::stop_recording()
{
    recording_timeout_.cancel();
    if (!process_)
        return;
    // This may run inside one of the process's own signals: it goes once it has ended.
    QProcess* p = process_.release();
    // Cut off before the kill, or its finished signal would reach recorded() and be taken for the
    // current recording.
    p->disconnect(this);
    // As a child it stays owned until it ends, and the destructor can find it and wait.
    p->setParent(this);
    connect(p, &QProcess::finished, p, &QObject::deleteLater);
    p->kill();
    QFile::remove(services_.files.storage.path(SpokenNames::cache_path(current_.key) + PART_SUFFIX));
}

void NameCache::finish()
{
    if (!running_)
        return;
    stop_recording();
    run_timeout_.cancel();
    queue_.clear();
    // Cleared before the signal, so a handler may call run() again at once.
    running_ = false;
    trace(QStringLiteral("[NameCache] %1 names recorded").arg(made_));
    emit finished(made_);
}
