// The fuzz targets' trace lines: dropped (millions of runs would flood the log), still handed
// to a sink when one is set.
#include "core/diagnostics.h"

namespace {
TraceSink& sink()
{
    static TraceSink s;
    return s;
}
} // namespace

void trace(const QString& line)
{
    if (sink())
        sink()(line);
}

void set_trace_sink(TraceSink s)
{
    sink() = std::move(s);
}
