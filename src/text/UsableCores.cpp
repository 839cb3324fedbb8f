// The CPU affinity of the process, counted.
#include "text/UsableCores.hpp"

#include <sched.h>

#include <thread>

namespace quintrel {

std::int32_t UsableCores() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0) {
        const int n = CPU_COUNT(&set);
        if (n > 0)
            return n;
    }
    const unsigned n = std::thread::hardware_concurrency();
    return n > 0 ? static_cast<std::int32_t>(n) : 1;
}

} // namespace quintrel
