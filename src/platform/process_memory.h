#pragma once

#include <QtGlobal>

// This process's memory as the system counts it, in KiB; -1 where the system does not say.
qint64 resident_kib();
qint64 peak_resident_kib();
