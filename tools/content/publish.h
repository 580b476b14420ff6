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
};

constexpr int DEFAULT_KEEP = 5;
constexpr int MAX_KEEP = 100;

int publish(const PublishOptions& options, QTextStream& out, QTextStream& err);
int rollback(const QString& root, int keep, QTextStream& out, QTextStream& err);
int status(const QString& root, QTextStream& out, QTextStream& err);
