/*
 * Counts the processors in the affinity mask, or the machine's where that call fails.
 */
#include "UsableCores.h"

#include <algorithm>
#include <sched.h>
#include <thread>

namespace UsableCores {

int count() {
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (sched_getaffinity(0, sizeof(allowed), &allowed) == 0)
        return std::max(1, CPU_COUNT(&allowed));
    // hardware_concurrency() may return 0 where it cannot tell.
    return std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
}

} // namespace UsableCores
