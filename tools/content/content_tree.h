#pragma once

#include "fault.h"

#include <QMap>
#include <QString>
#include <QStringList>

// The files of one or more content folders as one tree: the first folder that holds a path
// gives its file (as the content server serves several folders). Names that begin with a dot
// are left out. A symbolic link, a device or other special file, a name that is not UTF-8 or
// holds a control character or backslash, a path deeper than MAX_DEPTH folders, and more than
// MAX_FILES files are faults: the tree is never taken past them.
struct ContentTree {
    static constexpr int MAX_DEPTH = 16;
    static constexpr int MAX_FILES = 50000;

    struct File {
        QString path;   // on disk
        QString shown;  // as the user named it: the folder given, then the relative path
        qint64 size = 0;
    };

    QStringList folders;        // as given
    QMap<QString, File> files;  // by relative path ("xml/game_cy.xml")
    Faults faults;

    const File* find(const QString& relative) const;
    // The folder shown plus a relative path, for a file the tree does not have.
    QString shown(const QString& relative) const;
};

ContentTree read_tree(const QStringList& folders);

// A relative path of plain segments: no empty, "." or ".." segment, no backslash or control
// character, no leading dot in any segment.
bool is_plain_relative(const QString& relative);
