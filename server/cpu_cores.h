#pragma once

// The processors this process may run on: its CPU affinity mask, which taskset, a container
// or a service manager can make far smaller than the machine. Thread pools are sized from it,
// so that a server pinned to 2 of 32 cores does not run 32 threads that take turns on 2.
// At least 1; the machine's count where the system will not say.

namespace pib {

unsigned usable_cores();

} // namespace pib
