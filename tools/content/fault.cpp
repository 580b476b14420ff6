/*
 * Prints faults and puts them in order, dropping neighbours that would print the same line.
 */
#include "fault.h"

#include <algorithm>

QString Fault::text() const
{
    return QStringLiteral("%1:%2: %3").arg(file).arg(line > 0 ? line : 1).arg(what);
}

void sort_faults(Faults& faults)
{
    std::stable_sort(faults.begin(), faults.end(), [](const Fault& a, const Fault& b) {
        if (a.file != b.file)
            return a.file < b.file;
        return std::max(a.line, 1) < std::max(b.line, 1);
    });
    faults.erase(std::unique(faults.begin(), faults.end(),
                             [](const Fault& a, const Fault& b) { return a.text() == b.text(); }),
                 faults.end());
}
