#pragma once

#include <QString>
#include <QStringList>
#include <QTextStream>

// The commands that change a content root, and the one that reports on it. Each returns the
// process's exit status: 0 done, 1 refused (nothing changed), and says what it did on `out`,
// what it refused and why on `err`.

struct PublishOptions {
    QStringList sources;  // content folders, the first holding a path answering for it
    QString root;
    QString base_url;     // the content server's address the new generation names
    QString source_url;   // the address the sources' catalogues name; "" taken from their pictures
    int keep = 5;         // generations kept
    QString by;           // who publishes, for the record; "" the user running this
};

constexpr int DEFAULT_KEEP = 5;
constexpr int MAX_KEEP = 100;

int publish(const PublishOptions& options, QTextStream& out, QTextStream& err);
int rollback(const QString& root, int keep, const QString& by, QTextStream& out, QTextStream& err);

// Who a publication is by: `by`, or else the name of the user running this process.
QString publisher(const QString& by);
// A name given with --by: one line of 1 to 64 characters, no tab or control character.
bool is_publisher_name(const QString& by);
int status(const QString& root, QTextStream& out, QTextStream& err);
