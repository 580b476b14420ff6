#pragma once

// The state store the server tests run on: SQLite (the default) or a
// throw-away PostgreSQL cluster, chosen by PIB_TEST_STORE=postgresql, so
// that one set of behaviour tests runs on both engines.

#include "store/database.h"

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

// A PostgreSQL cluster of its own: initdb in a temporary folder, listening
// only on a Unix socket there, stopped and removed with this object. As
// root (initdb refuses root) its programs run as the user nobody, who owns
// the folder.
class PgCluster {
public:
    PgCluster() = default;
    ~PgCluster();
    PgCluster(const PgCluster&) = delete;
    PgCluster& operator=(const PgCluster&) = delete;

    // initdb and start; false with `error` set when it cannot be had.
    bool start(QString* error);
    // pg_ctl stop (fast: sessions ended, everything committed kept) and
    // start again, for the restart tests.
    bool stop();
    bool start_again();
    // A new empty database; its URL for --database.
    QString create_database(const QString& name);
    QString url(const QString& database) const;
    QString socket_dir() const { return dir_.path(); }

    // Where Debian's PostgreSQL programs are: pg_config --bindir, the
    // newest /usr/lib/postgresql/N/bin, or the PATH; empty when none.
    static QString bin_dir();

private:
    bool run(const QStringList& command, QString* output = nullptr);
    QTemporaryDir dir_;
    bool running_ = false;
};

// PIB_TEST_STORE is "postgresql".
bool testing_postgresql();

// The one cluster of this test process, started at first use; null (with a
// warning) when it cannot be.
PgCluster* shared_cluster();

// `arguments` for the server on the test's store: with PostgreSQL,
// "--database URL" of a database made for the state folder they name
// (--state-dir), the same one each time for the same folder.
QStringList with_test_store(const QStringList& arguments);

// The store of a test server's state folder, opened to look inside.
std::unique_ptr<pib::store::Database> open_test_store(const QString& state_dir);
