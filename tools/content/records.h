#pragma once

#include "fault.h"

#include <QString>
#include <QStringList>
#include <QTextStream>

// Output for programs rather than people (the content server's studio reads it): one record a
// line, its fields apart by tabs, the first naming the record; within a field a backslash, a
// tab and a line break are written \\, \t and \n.

QString record_line(const QStringList& fields);

// "fault", file, line, what: one record a fault.
void write_fault_records(QTextStream& out, const Faults& faults);

// Every kept generation of a root, oldest first: "live" N, then for each "generation" N
// followed by its record, one field a record ("published", "kind", "by", "content-of",
// "previous", "base-url", "source", "timestamp" relative from to, "added", "changed",
// "removed"). Exit status as status()'s.
int history(const QString& root, QTextStream& out, QTextStream& err);

// The catalogues of a content tree (several folders as one, as validate reads them), for a side
// by side look at both languages:
//   catalogue  name  timestamp  root element           (or "unreadable" name why)
//   row        name  index  element  line  attributes ("name=value", tab apart)
//   field      name  index  element  kind  value  relative
// kind is "text", "picture" (relative: its path in the tree when it lies on the content server),
// "shipped" (a song in the app's bundle; relative its path) or "streamed" (a song the app
// streams from its address); descriptions are plain text. Rows are a catalogue's list
// entries (a language catalogue's keys, each with one field "text"). Then, per language pair:
//   pair  english name  welsh name  "same" | "differs"
//   difference  english name  welsh name  file  line  what
int preview(const QStringList& folders, QTextStream& out, QTextStream& err);
