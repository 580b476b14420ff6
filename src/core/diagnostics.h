#pragma once

#include <QString>
#include <functional>

// Trace lines on stderr. Tests may add a sink to read them.
void trace(const QString& line);

using TraceSink = std::function<void(const QString&)>;
// Replaces the extra sink (empty function: none). Lines still go to stderr.
void set_trace_sink(TraceSink sink);
