#pragma once

#include <QString>
#include <QStringList>
#include <functional>

// Trace lines on stderr. Tests may add a sink to read them.
void trace(const QString& line);
// Each of them, in order (the notes a worker brought back).
inline void trace(const QStringList& lines)
{
    for (const QString& line : lines)
        trace(line);
}

using TraceSink = std::function<void(const QString&)>;
// Replaces the extra sink (empty function: none). Lines still go to stderr.
void set_trace_sink(TraceSink sink);
