/*
 * Runs the app binary as a child process in folders of its own and turns its output into a
 * home-screen time and an exit verdict. An AppRun makes its folders when constructed; start()
 * resets the state of the last run and launches, and read_output() then works through the output
 * as it arrives. The free functions beside it take and return plain bytes, so a caller can change
 * a catalogue, serve it, and compare what a run stored byte for byte.
 */
#include "app_harness.h"

#include "core/catalogue/catalogue.h"
#include "platform/key_value_store.h"
#include "support/test_server.h"

#include <QDir>
#include <QDirIterator>
#include <QDomDocument>
#include <QFile>
#include <QFileInfo>

#include <csignal>

namespace app_harness {

namespace {
const QByteArray HOME_LINE = "home screen drawn: ";
}

AppRun::AppRun(QString binary, QString root, QObject* parent)
    : QObject(parent), binary_(std::move(binary)), root_(std::move(root))
{
    for (const QString& folder : own_folders())
        QDir().mkpath(folder);
    // A runtime folder must be open to its owner alone, and mkpath() goes by the umask, so the
    // mode is set once the folder exists.
    QFile::setPermissions(root_ + QStringLiteral("/runtime"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // Sanitizer reports go to stderr; merging puts them in the same buffer that
    // leak_check_crashed() searches.
    process_.setProcessChannelMode(QProcess::MergedChannels);
    connect(&process_, &QProcess::readyRead, this, &AppRun::read_output);
    connect(&process_, &QProcess::finished, this, [this] {
        // Takes in the last output first, so that a handler of finished() sees all of it and the
        // final home_ms().
        read_output();
        emit finished();
    });
}

AppRun::~AppRun()
{
    // The child has to end while output_ and since_ still exist: they are destroyed before
    // process_, and its last signals use them.
    if (running())
        kill();
}

QStringList AppRun::own_folders() const
{
    return {root_ + QStringLiteral("/home"), root_ + QStringLiteral("/tmp"), root_ + QStringLiteral("/runtime"),
            root_ + QStringLiteral("/work")};
}

void AppRun::start(const QStringList& args)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const QString& key : env.keys()) {
        if (key.startsWith(QStringLiteral("PIBAPP_")))
            env.remove(key);
    }
    const QString home = root_ + QStringLiteral("/home");
    env.insert(QStringLiteral("HOME"), home);
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/.local/share"));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), home + QStringLiteral("/.cache"));
    env.insert(QStringLiteral("XDG_STATE_HOME"), home + QStringLiteral("/.local/state"));
    env.insert(QStringLiteral("TMPDIR"), root_ + QStringLiteral("/tmp"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), root_ + QStringLiteral("/runtime"));
    // A platform the caller has chosen is kept; otherwise no display is needed.
    if (!env.contains(QStringLiteral("QT_QPA_PLATFORM")))
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    if (!env.contains(QStringLiteral("QT_QUICK_BACKEND")))
        env.insert(QStringLiteral("QT_QUICK_BACKEND"), QStringLiteral("software"));
    process_.setProcessEnvironment(env);
    process_.setWorkingDirectory(root_ + QStringLiteral("/work"));
    // The same object may be started again. scanned_ is an index into output_, so the two must be
    // reset together.
    output_.clear();
    scanned_ = 0;
    home_ms_ = -1;
    since_.start();
    process_.start(binary_, args);
}

void AppRun::kill()
{
    // Without a process the id is 0, and a kill() of 0 would signal the caller's whole process
    // group.
    if (process_.state() == QProcess::NotRunning)
        return;
    ::kill(pid_t(process_.processId()), SIGKILL);
    process_.waitForFinished(10000);
}

bool AppRun::clean_exit() const
{
    // A program that could not be launched also shows exit code 0; only error() tells it apart,
    // UnknownError being its value when nothing went wrong.
    return process_.state() == QProcess::NotRunning && process_.exitStatus() == QProcess::NormalExit &&
           process_.exitCode() == 0 && process_.error() == QProcess::UnknownError;
}

bool AppRun::leak_check_crashed() const
{
    return output_.contains("Tracer caught signal") && output_.contains("LeakSanitizer has encountered a fatal error");
}

void AppRun::read_output()
{
    output_ += process_.readAll();
    // Takes complete lines only. With "ab\ncd" the line "ab" is read and scanned_ becomes 3; "cd"
    // waits there until its newline arrives in a later chunk.
    for (qsizetype end = output_.indexOf('\n', scanned_); end >= 0; end = output_.indexOf('\n', scanned_)) {
        const QByteArray line = output_.mid(scanned_, end - scanned_);
        scanned_ = int(end + 1);
        // The first match alone sets the time, so home_drawn() comes at most once per start.
        if (home_ms_ < 0 && line.startsWith(HOME_LINE)) {
            home_ms_ = since_.elapsed();
            emit home_drawn();
        }
    }
}

QMap<QString, QByteArray> files_under(const QString& dir, const QString& skip)
{
    QMap<QString, QByteArray> files;
    const QDir root(dir);
    QDirIterator it(dir, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString relative = root.relativeFilePath(path);
        // The added slash keeps the match to whole folder names: skipping "img" drops "img/a.jpg"
        // but keeps "img2/a.jpg".
        if (!skip.isEmpty() && (relative == skip || relative.startsWith(skip + u'/')))
            continue;
        files.insert(relative, read_file(path));
    }
    return files;
}

bool copy_tree(const QString& from, const QString& to)
{
    const auto files = files_under(from);
    for (auto it = files.cbegin(); it != files.cend(); ++it) {
        if (!write_file(to, it.key(), it.value()))
            return false;
    }
    // Makes the target even when the source holds no files. Empty subfolders are not copied, and a
    // failed write above leaves the earlier files in place.
    return QDir().mkpath(to);
}

QByteArray read_file(const QString& path)
{
    QFile f(path);
    // A file that cannot be opened looks the same as an empty one.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QByteArray stored_form(const QByteArray& served)
{
    return Catalogue::serialise(Catalogue::parse(served));
}

int timestamp_of(const QByteArray& catalogue)
{
    return Catalogue::timestamp(Catalogue::parse(catalogue));
}

QByteArray with_timestamp(const QByteArray& catalogue, int timestamp)
{
    QDomDocument doc = Catalogue::parse(catalogue);
    QDomElement stamp = doc.elementsByTagName(QStringLiteral("timestamp")).item(0).toElement();
    if (stamp.isNull()) {
        stamp = doc.createElement(QStringLiteral("timestamp"));
        doc.documentElement().insertBefore(stamp, doc.documentElement().firstChild());
    }
    // Old text must go first: appending 15 to a stamp of 12 would read as 1215.
    while (stamp.hasChildNodes())
        stamp.removeChild(stamp.firstChild());
    stamp.appendChild(doc.createTextNode(QString::number(timestamp)));
    return doc.toByteArray(2);
}

QByteArray with_promo_pictures(const QByteArray& promos, const QStringList& addresses)
{
    QDomDocument doc = Catalogue::parse(promos);
    const QDomNodeList pictures = doc.elementsByTagName(QStringLiteral("promo_img"));
    for (int i = 0; i < pictures.size() && !addresses.isEmpty(); ++i) {
        QDomElement e = pictures.item(i).toElement();
        while (e.hasChildNodes())
            e.removeChild(e.firstChild());
        // The addresses repeat in turn: two of them over five slides give 0, 1, 0, 1, 0. The
        // loop's check for an empty list also keeps this from dividing by zero.
        e.appendChild(doc.createTextNode(addresses.at(i % addresses.size())));
    }
    return doc.toByteArray(2);
}

QByteArray version_list(int timestamp, const QList<VersionRow>& rows)
{
    QDomDocument doc;
    // QDom writes the XML declaration as a processing instruction, which must come before the
    // root.
    doc.appendChild(doc.createProcessingInstruction(QStringLiteral("xml"),
                                                    QStringLiteral("version=\"1.0\" encoding=\"utf-8\"")));
    QDomElement root = doc.createElement(QStringLiteral("versions"));
    doc.appendChild(root);
    QDomElement stamp = doc.createElement(QStringLiteral("timestamp"));
    stamp.appendChild(doc.createTextNode(QString::number(timestamp)));
    root.appendChild(stamp);
    for (const VersionRow& row : rows) {
        QDomElement e = doc.createElement(QStringLiteral("version"));
        e.setAttribute(QStringLiteral("xml"), row.name);
        e.setAttribute(QStringLiteral("timestamp"), row.timestamp);
        root.appendChild(e);
    }
    return doc.toByteArray(2);
}

QList<VersionRow> version_rows(const QByteArray& list)
{
    QList<VersionRow> rows;
    // A row whose timestamp is missing or not a number gets 0.
    for (const QDomElement& row : Catalogue::rows(Catalogue::parse(list), QStringLiteral("version")))
        rows << VersionRow{row.attribute(QStringLiteral("xml")), row.attribute(QStringLiteral("timestamp")).toInt()};
    return rows;
}

QStringList shipped_catalogues(const QString& bundle_dir)
{
    QStringList names;
    for (const QFileInfo& file : QDir(bundle_dir + QStringLiteral("/xml")).entryInfoList({QStringLiteral("*.xml")}, QDir::Files, QDir::Name)) {
        // The version list describes the other catalogues and is not one of them. A missing folder
        // gives an empty list.
        if (file.completeBaseName() != u"versions")
            names << file.completeBaseName();
    }
    return names;
}

bool seed_language(const QString& storage_dir, const QString& language)
{
    KeyValueStore settings(storage_dir, QStringLiteral("pibapp_settings"));
    settings.set(QStringLiteral("language"), language);
    settings.set(QStringLiteral("first_load"), QStringLiteral("0"));
    return settings.flush();
}

} // namespace app_harness
