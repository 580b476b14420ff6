/*
 * Reads one numeric field of /proc/self/status by scanning its lines for the field's name.
 */
#include "platform/process_memory.h"

#include <QByteArray>
#include <QFile>

namespace {

qint64 status_field(const QByteArray& name)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        // The colon keeps longer field names from matching. "VmRSS:   1234 kB" is cut to "1234
        // kB", which gives 1234.
        if (line.startsWith(name + ':'))
            return line.mid(name.size() + 1).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

} // namespace

qint64 resident_kib()
{
    return status_field("VmRSS");
}

qint64 peak_resident_kib()
{
    return status_field("VmHWM");
}
