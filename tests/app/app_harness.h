#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QList>
#include <QMap>
#include <QObject>
#include <QProcess>
#include <QString>
#include <QStringList>

// Helpers for runs of the real pibapp binary as a child process: an isolated run, the catalogue
// generations a server offers, and what a storage folder holds.
namespace app_harness {

// One run of the app, headless, with a home, temporary and working folder of its own under
// root (so a write outside the storage folder shows there). PIBAPP_* variables of the caller's
// environment are left out: only the arguments configure the run.
class AppRun : public QObject {
    Q_OBJECT
public:
    AppRun(QString binary, QString root, QObject* parent = nullptr);
    ~AppRun() override;

    void start(const QStringList& args);
    // SIGKILL; waits for the process to end.
    void kill();

    bool running() const { return process_.state() != QProcess::NotRunning; }
    qint64 elapsed_ms() const { return since_.isValid() ? since_.elapsed() : -1; }
    // Milliseconds from start() to the home screen's first-frame trace line; -1 before it.
    qint64 home_ms() const { return home_ms_; }
    // Ended by itself with status 0.
    bool clean_exit() const;
    // LeakSanitizer's own thread-stopping tracer crashed at exit (an intermittent fault of the
    // tool, not a leak report and not the app's): the run says nothing about leaks.
    bool leak_check_crashed() const;
    QString output() const { return QString::fromUtf8(output_); }

    // The folders a run may use besides its storage: HOME (with the XDG folders), TMPDIR,
    // XDG_RUNTIME_DIR and the working folder.
    QStringList own_folders() const;

signals:
    void home_drawn();
    void finished();

private:
    void read_output();

    QString binary_;
    QString root_;
    QProcess process_;
    QElapsedTimer since_;
    QByteArray output_;
    int scanned_ = 0;
    qint64 home_ms_ = -1;
};

// Every file under dir (hidden ones too), by path relative to dir; paths under skip are left out.
QMap<QString, QByteArray> files_under(const QString& dir, const QString& skip = {});
bool copy_tree(const QString& from, const QString& to);
QByteArray read_file(const QString& path);

// A catalogue as the app stores a copy it took from a server.
QByteArray stored_form(const QByteArray& served);
int timestamp_of(const QByteArray& catalogue);
// The catalogue with its timestamp element set (added under the root when missing).
QByteArray with_timestamp(const QByteArray& catalogue, int timestamp);
// A promo catalogue whose slides name these picture addresses, in turn.
QByteArray with_promo_pictures(const QByteArray& promos, const QStringList& addresses);

struct VersionRow {
    QString name;
    int timestamp;
};
QByteArray version_list(int timestamp, const QList<VersionRow>& rows);
QList<VersionRow> version_rows(const QByteArray& list);

// The shipped catalogues' names (as data/xml/ holds them), the version list left out.
QStringList shipped_catalogues(const QString& bundle_dir);

// A storage folder whose stored language skips the first start's language box.
bool seed_language(const QString& storage_dir, const QString& language = QStringLiteral("en"));

} // namespace app_harness
