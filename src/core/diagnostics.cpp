/*
 * Writes each line to stderr as UTF-8, flushes it, then passes it to the sink if one is set.
 */
#include "core/diagnostics.h"

#include <cstdio>

namespace {
TraceSink& sink()
{
    static TraceSink s;
    return s;
}
}

void trace(const QString& line)
{
    const QByteArray bytes = line.toUtf8();
    std::fprintf(stderr, "%s\n", bytes.constData());
    std::fflush(stderr);
    if (sink())
        sink()(line);
}

void set_trace_sink(TraceSink s)
{
    sink() = std::move(s);
}
