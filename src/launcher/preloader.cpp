/*
 * Checks the module file, reads it through in steps on the clock's callbacks, then hands its path
 * to the runner. The constructor may refuse the file; placed() then shows the notice, puts up the
 * splash or starts reading, and with a splash the reading waits for splash_shown(). Each
 * read_step() schedules the next through step_ until the file ends. After a successful start init
 * is emitted, and module_shown() later takes the splash away.
 */
#include "launcher/preloader.h"

#include "core/diagnostics.h"
#include "launcher/module_check.h"
#include "platform/clock.h"

#include <QFileInfo>
#include <QMetaMethod>

Preloader::Preloader(Setup setup, Clock& clock, Runner runner, QObject* parent)
    : QObject(parent), setup_(std::move(setup)), clock_(clock), runner_(std::move(runner))
{
    const QString name = QFileInfo(setup_.module_path).fileName();
    if (!QFileInfo(setup_.module_path).isFile()) {
        refused_ = true;
        notice_ = QStringLiteral("The module file %1 is missing. Please include it in the application package.").arg(name);
        return;
    }
    // Its headers only (two small reads, about 0.1 ms), before anything maps it. One that cannot
    // be opened is reported when it is read.
    QFile file(setup_.module_path);
    if (file.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) {
        if (const QString damage = module_check::file_damage(file); !damage.isEmpty()) {
            // Nothing shows yet: notice() stays empty until placed() sets shown_.
            refused_ = true;
            notice_ = QStringLiteral("The module file %1 is damaged: %2").arg(name, damage);
        }
    }
}

QString Preloader::module_file_name(const QString& base)
{
#if defined(Q_OS_WIN)
    return base + QStringLiteral(".dll");
#elif defined(Q_OS_DARWIN)
    return QStringLiteral("lib") + base + QStringLiteral(".dylib");
#else
    return QStringLiteral("lib") + base + QStringLiteral(".so");
#endif
}

void Preloader::placed()
{
    if (placed_)
        return;
    placed_ = true;
    if (refused_) {
        // Traced directly, since set_notice() skips a text equal to notice_, which the constructor
        // has already filled.
        trace(notice_);
        shown_ = true;
        emit notice_changed();
        return;
    }
    if (QFileInfo(setup_.splash_path).isFile()) {
        splash_ = QUrl::fromLocalFile(QFileInfo(setup_.splash_path).absoluteFilePath());
        emit splash_changed();
        return; // reading starts once the splash is on screen
    }
    start_reading();
}

void Preloader::splash_shown()
{
    // An open file, a running module or a pending step means the work is already under way, so a
    // repeated call starts no second read.
    if (!placed_ || refused_ || splash_.isEmpty() || file_.isOpen() || running_ || step_.pending())
        return;
    if (setup_.delay_ms > 0) {
        delaying_ = true;
        step_ = clock_.call_later(setup_.delay_ms, [this] { start_reading(); });
    }
    else
        start_reading();
}

bool Preloader::progress_heard() const
{
    return isSignalConnected(QMetaMethod::fromSignal(&Preloader::progress));
}

void Preloader::start_reading()
{
    delaying_ = false;
    file_.setFileName(setup_.module_path);
    if (!file_.open(QIODevice::ReadOnly)) {
        failed_ = true;
        set_notice(QStringLiteral("The module file %1 cannot be read: %2")
                       .arg(QFileInfo(setup_.module_path).fileName(), file_.errorString()));
        return;
    }
    size_ = file_.size();
    read_ = 0;
    // The text notice is a fallback, used only with no splash and nobody connected to progress.
    if (splash_.isEmpty() && !progress_heard())
        set_notice(QStringLiteral("LOADING"));
    step_ = clock_.call_later(0, [this] { read_step(); });
}

void Preloader::read_step()
{
    // The bytes are only read here: the dynamic loader maps the file it was read from.
    char buffer[64 * 1024];
    qint64 budget = CHUNK_BYTES;
    while (budget > 0) {
        const qint64 n = file_.read(buffer, qMin<qint64>(budget, sizeof buffer));
        if (n <= 0)
            break;
        read_ += n;
        budget -= n;
    }
    // Budget left over means a read returned nothing or failed, which also ends the reading. A 600
    // KiB file takes three steps, of 256, 256 and 88 KiB, showing 42%, 85% and 100%.
    const bool done = file_.atEnd() || budget > 0;
    if (splash_.isEmpty()) {
        // An empty file counts as fully read, which avoids dividing by zero; the cap holds if the
        // file grows meanwhile.
        const double fraction = size_ > 0 ? qMin(1.0, double(read_) / double(size_)) : 1.0;
        if (progress_heard()) {
            emit progress(fraction);
        } else {
            const int percent = int(fraction * 100.0);
            if (percent != percent_) {
                percent_ = percent;
                set_notice(QStringLiteral("LOADING\n%1%").arg(percent));
            }
        }
    }
    if (!done) {
        step_ = clock_.call_later(0, [this] { read_step(); });
        return;
    }
    file_.close();
    QString error;
    if (!runner_ || !runner_(setup_.module_path, &error)) {
        failed_ = true;
        set_notice(QStringLiteral("The module file %1 could not be started: %2")
                       .arg(QFileInfo(setup_.module_path).fileName(), error));
        return;
    }
    // Set before init goes out, because module_shown() ignores calls until running_ is true and a
    // handler of init may call it.
    running_ = true;
    module_initialised();
}

void Preloader::module_shown()
{
    if (!running_ || splash_.isEmpty())
        return;
    splash_.clear();
    emit splash_changed();
}

void Preloader::module_initialised()
{
    if (shown_)
        set_notice(QString());
    emit init();
}

void Preloader::set_notice(const QString& text)
{
    // Loading texts stay out of the trace, as they change with each percent; other notices are
    // traced once while unchanged.
    if (!text.isEmpty() && text != notice_ && !text.startsWith(u"LOADING"))
        trace(text);
    notice_ = text;
    shown_ = !text.isEmpty();
    emit notice_changed();
}
