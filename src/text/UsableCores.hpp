// How many cores this process may run on: the default width of every part
// of the suite that works on several threads.
#pragma once

#include <cstdint>

namespace quintrel {

// The cores in this process's CPU affinity (what taskset or a batch
// system's cpuset grants), at least 1.
std::int32_t UsableCores();

} // namespace quintrel
