/*
 * Puts the server tests on a throw-away PostgreSQL cluster when the environment asks for it, and
 * otherwise leaves them on SQLite. The arguments given to a server and the store opened to look
 * inside both get their URL from one table keyed by state folder, so they meet in the same
 * database. The first such request starts the shared cluster, and later folders add databases to
 * it. Its programs go through one runner that gives up root first.
 */
#include "test_store.h"

#include <QDir>
#include <QHash>
#include <QProcess>
#include <QRegularExpression>

#include <libpq-fe.h>

#include <unistd.h>

#include <cstdlib>
#include <mutex>

namespace {

// Milliseconds a cluster program may take before run() counts it as failed.
constexpr int wait_ms = 60000;
// Must stay the same number as in run()'s setpriv arguments, or the programs could not write in
// the folder given to this user.
constexpr uid_t nobody = 65534;

} // namespace

QString PgCluster::bin_dir()
{
    QProcess config;
    config.start(QStringLiteral("pg_config"), {QStringLiteral("--bindir")});
    if (config.waitForFinished(10000) && config.exitCode() == 0) {
        const QString dir = QString::fromLocal8Bit(config.readAllStandardOutput()).trimmed();
        // The answer counts only if initdb is there; otherwise the search goes on.
        if (QFile::exists(dir + "/initdb"))
            return dir;
    }
    QDir versions(QStringLiteral("/usr/lib/postgresql"));
    QStringList found = versions.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    // Compared as numbers, newest first: as text "9" would come before "16". A name such as "9.6"
    // converts to 0 and goes last.
    std::sort(found.begin(), found.end(), [](const QString& a, const QString& b) { return a.toInt() > b.toInt(); });
    for (const QString& version : found)
        if (QFile::exists(versions.filePath(version + "/bin/initdb")))
            return versions.filePath(version + "/bin");
    for (const QString& dir : qEnvironmentVariable("PATH").split(':'))
        if (!dir.isEmpty() && QFile::exists(dir + "/initdb") && QFile::exists(dir + "/pg_ctl"))
            return dir;
    return {};
}

bool PgCluster::run(const QStringList& command, QString* output)
{
    QStringList full = command;
    // The "--" ends setpriv's own options, so that those of the command pass through untouched.
    if (::geteuid() == 0)
        full = QStringList{"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", "--"} + command;
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.setWorkingDirectory(dir_.path());
    process.start(full.first(), full.mid(1));
    const bool done = process.waitForFinished(wait_ms);
    if (output)
        *output = QString::fromLocal8Bit(process.readAll());
    return done && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

bool PgCluster::start(QString* error)
{
    const QString bin = bin_dir();
    if (bin.isEmpty()) {
        *error = "no PostgreSQL programs (initdb): tools/install-deps.sh installs them";
        return false;
    }
    // QTemporaryDir opens the folder to its creator alone, so as root it must change hands before
    // initdb writes there.
    if (!dir_.isValid() || (::geteuid() == 0 && ::chown(dir_.path().toLocal8Bit().constData(), nobody, nobody) != 0)) {
        *error = "cannot make the cluster's folder";
        return false;
    }
    QString output;
    if (!run({bin + "/initdb", "-D", dir_.filePath("data"), "-U", "pib", "-A", "trust", "-E", "UTF8", "--no-locale",
              "--no-sync"},
             &output)) {
        *error = "initdb failed: " + output;
        return false;
    }
    if (!start_again()) {
        *error = "the cluster did not start";
        return false;
    }
    return true;
}

bool PgCluster::start_again()
{
    // Only the socket in the folder; no fsync: nothing here outlives the test.
    running_ = run({bin_dir() + "/pg_ctl", "-D", dir_.filePath("data"), "-l", dir_.filePath("log"), "-w", "-o",
                    "-k " + dir_.path() + " -c listen_addresses= -c fsync=off -c max_connections=400", "start"});
    return running_;
}

bool PgCluster::stop()
{
    running_ = false;
    return run({bin_dir() + "/pg_ctl", "-D", dir_.filePath("data"), "-w", "-m", "fast", "stop"});
}

PgCluster::~PgCluster()
{
    // Runs before dir_ is destroyed, so the server is down when its folder goes.
    if (running_)
        run({bin_dir() + "/pg_ctl", "-D", dir_.filePath("data"), "-w", "-m", "immediate", "stop"});
}

QString PgCluster::url(const QString& database) const
{
    return "postgresql:///" + database + "?host=" + dir_.path() + "&user=pib";
}

// The name goes into the SQL unquoted, so it must be a plain lower-case identifier such as t1.
// Empty on failure.
QString PgCluster::create_database(const QString& name)
{
    PGconn* conn = PQconnectdb(url("postgres").toUtf8().constData());
    bool made = PQstatus(conn) == CONNECTION_OK;
    if (made) {
        PGresult* res = PQexec(conn, ("CREATE DATABASE " + name).toUtf8().constData());
        made = PQresultStatus(res) == PGRES_COMMAND_OK;
        if (!made)
            qWarning("CREATE DATABASE %s: %s", qPrintable(name), PQresultErrorMessage(res));
        PQclear(res);
    }
    // Needed after a failed connection too, to free it.
    PQfinish(conn);
    return made ? url(name) : QString();
}

bool testing_postgresql() { return qEnvironmentVariable("PIB_TEST_STORE") == "postgresql"; }

PgCluster* shared_cluster()
{
    static std::once_flag once;
    static std::unique_ptr<PgCluster> cluster;
    // A failed start is not tried again: later calls get null.
    std::call_once(once, [] {
        auto made = std::make_unique<PgCluster>();
        QString error;
        if (made->start(&error))
            cluster = std::move(made);
        else
            qWarning("no PostgreSQL cluster: %s", qPrintable(error));
    });
    return cluster.get();
}

namespace {

QString database_for(const QString& state_dir)
{
    static std::mutex mutex;
    static QHash<QString, QString> made;
    std::lock_guard lock(mutex);
    // "/tmp/a/" and "/tmp/b/../a" become one key, "/tmp/a".
    const QString key = QDir::cleanPath(QDir(state_dir).absolutePath());
    if (auto found = made.find(key); found != made.end())
        return *found;
    PgCluster* cluster = shared_cluster();
    if (!cluster)
        return {};
    // The lock is still held, so two threads cannot take the same number: the first folder gets
    // t1, the next t2.
    const QString url = cluster->create_database("t" + QString::number(made.size() + 1));
    made.insert(key, url);
    return url;
}

} // namespace

QStringList with_test_store(const QStringList& arguments)
{
    if (!testing_postgresql() || arguments.contains("--database"))
        return arguments;
    const qsizetype at = arguments.indexOf("--state-dir");
    if (at < 0 || at + 1 >= arguments.size())
        return arguments;
    return arguments + QStringList{"--database", database_for(arguments[at + 1])};
}

std::unique_ptr<pib::store::Database> open_test_store(const QString& state_dir)
{
    pib::store::DatabaseOptions options;
    if (testing_postgresql())
        options.url = database_for(state_dir).toStdString();
    options.sqlite_file = QDir(state_dir).filePath("state.sqlite").toStdString();
    options.connections = 2;
    std::string error;
    auto db = pib::store::Database::open(options, error);
    if (!db)
        qWarning("cannot open the test store: %s", error.c_str());
    return db;
}
