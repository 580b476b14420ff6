#include "cpu_cores.h"

#include <sched.h>

#include <algorithm>
#include <thread>

namespace pib {

unsigned usable_cores() {
  // A mask for up to 1024 processors first, larger ones when the system needs them.
  for (int size = CPU_SETSIZE; size <= 64 * 1024; size *= 2) {
    cpu_set_t *mask = CPU_ALLOC(size);
    if (!mask)
      break;
    const std::size_t bytes = CPU_ALLOC_SIZE(size);
    CPU_ZERO_S(bytes, mask);
    const bool read = sched_getaffinity(0, bytes, mask) == 0;
    const int count = read ? CPU_COUNT_S(bytes, mask) : 0;
    CPU_FREE(mask);
    if (read)
      return static_cast<unsigned>(std::max(1, count));
  }
  return std::max(1u, std::thread::hardware_concurrency());
}

} // namespace pib
