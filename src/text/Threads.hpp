// How many threads the suite works on, and a way to share a run of
// independent items out among them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

namespace quintrel {

// The cores in this process's CPU affinity (what taskset or a batch
// system's cpuset grants), at least 1.
std::int32_t UsableCores();

// Threads a run starts at most, whatever it is asked: each holds its own
// working copies, and past the cores more of them only cost memory, which a
// count of millions (a mistyped -THREADS) would exhaust.
inline constexpr std::int32_t kMaxThreads = 1024;

// The threads a run works on: `Asked` when it is 1 or more (kMaxThreads at
// most), else UsableCores().
std::size_t ThreadsFor(std::int32_t Asked);

// Calls Work(slice, begin, end) for consecutive slices of items [0, Count),
// one slice per thread on up to `Threads` threads (the calling thread takes
// slice 0), and returns when all are done. A failure of any slice is thrown
// here, after every slice has ended. Without a thread to be had, the slices
// run one after the other on the calling thread.
void ForEachSlice(
    std::size_t Count, std::size_t Threads,
    const std::function<void(std::size_t Slice, std::size_t Begin, std::size_t End)> &Work);

} // namespace quintrel
