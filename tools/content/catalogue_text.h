#pragma once

#include <QList>
#include <QString>

// Edits of a catalogue's text that keep everything else of it as written (formatting, CDATA
// sections, comments): the timestamp element's value, and the version list written anew.

// The text with the value of its <timestamp> element (the first one, directly under the root)
// set to `timestamp`; the text unchanged when it has none.
QString with_timestamp(const QString& text, int timestamp);

struct VersionRow {
    QString name;
    int timestamp = 0;
    bool operator==(const VersionRow&) const = default;
};

struct VersionList {
    int timestamp = 0; // its own; 0 when it has none
    QList<VersionRow> rows;
};

// The rows and own timestamp of a version list as the app reads them (plain names only).
VersionList read_version_list(const QByteArray& bytes);
// A version list as UTF-8 XML, its own timestamp first.
QByteArray version_list_text(const VersionList& list);
