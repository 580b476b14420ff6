#pragma once

#include <QList>
#include <QString>

// One thing wrong with the content: where (a file as the user named it, and a line of it; 0
// for the file as a whole) and what.
struct Fault {
    QString file;
    int line = 0;
    QString what;

    // "file:line: what" (a whole-file fault reads "file:1: what", so every line has the form).
    QString text() const;
};

using Faults = QList<Fault>;

// In file order, then line order; each fault once.
void sort_faults(Faults& faults);
