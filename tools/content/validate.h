#pragma once

#include "content_tree.h"
#include "fault.h"

#include <QDomDocument>
#include <QMap>
#include <QSet>
#include <QString>

// Checks the catalogues of a content tree the way the app reads them, and every picture, song
// and sound they name. Nothing is changed.
struct ValidateOptions {
    // Where a file the catalogues name but the tree lacks is looked for; "" the catalogues' own
    // base address.
    QString base_url;
    // The base address the catalogues name the content server by; "" taken from their pictures.
    QString source_url;
    // Songs and sounds already known to play (those of a live generation), by relative path.
    QSet<QString> checked;
};

struct Validation {
    Faults faults;
    // The base address the catalogues name the content server by ("" when they name none).
    QString source_base;
    // The catalogues by name, with their timestamps (-1 when unreadable).
    QMap<QString, int> timestamps;
    // Set when a check could not run at all (ffprobe missing): no verdict.
    QString error;

    bool ok() const { return faults.isEmpty() && error.isEmpty(); }
};

Validation validate(const ContentTree& tree, const ValidateOptions& options);

// How the Welsh catalogue of a pair differs from the English one in its structure: a language
// catalogue's keys as a set, any other's elements and attribute names in document order (the
// first difference only). Each fault in the Welsh file.
Faults compare_languages(const QString& en_shown, const QDomDocument& en, const QString& cy_shown, const QDomDocument& cy);

// The language pairs: the other language's catalogue of a name ("game_cy" for "game_en",
// "en-vod" for "cy-vod"); "" for a name without a language.
QString other_language(const QString& name);
