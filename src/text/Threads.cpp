// The CPU affinity of the process, counted, and slices of work on threads.
#include "text/Threads.hpp"

#include <sched.h>

#include <algorithm>
#include <future>
#include <system_error>
#include <thread>
#include <vector>

namespace quintrel {

std::int32_t UsableCores() {
    cpu_set_t set;
    CPU_ZERO(&set);
    // The pid 0 asks for the calling thread's affinity set. If that fails or the set is empty,
    // hardware_concurrency is used, and since it may report 0, the result is at least 1.
    if (sched_getaffinity(0, sizeof set, &set) == 0) {
        const int n = CPU_COUNT(&set);
        if (n > 0)
            return n;
    }
    const unsigned n = std::thread::hardware_concurrency();
    return n > 0 ? static_cast<std::int32_t>(n) : 1;
}

std::size_t ThreadsFor(std::int32_t Asked) {
    return static_cast<std::size_t>(Asked > 0 ? std::min(Asked, kMaxThreads) : UsableCores());
}

void ForEachSlice(std::size_t Count, std::size_t Threads,
                  const std::function<void(std::size_t, std::size_t, std::size_t)> &Work) {
    // The result is at least 1 slice, so a Count of 0 still calls Work once, with the range [0,
    // 0).
    const std::size_t slices = std::max<std::size_t>(1, std::min(Count, Threads));
    const auto bound = [&](std::size_t slice) {
        // The first Count % slices slices get one item more. With Count 10 and 3 slices, the
        // bounds are 0, 4, 7 and 10.
        return Count / slices * slice + std::min(slice, Count % slices);
    };
    std::vector<std::future<void>> others;
    for (std::size_t slice = 1; slice < slices; ++slice) {
        const auto launch = [&](std::launch policy) {
            return std::async(policy, Work, slice, bound(slice), bound(slice + 1));
        };
        try {
            others.push_back(launch(std::launch::async));
        } catch (const std::system_error &) {
            others.push_back(launch(std::launch::deferred)); // run below, on this thread
        }
    }
    std::exception_ptr failure;
    try {
        Work(0, bound(0), bound(1));
    } catch (...) {
        failure = std::current_exception();
    }
    // Every future is waited for, even after a failure, so that deferred slices run and no slice
    // outlives the call. The first failure in slice order is the one rethrown.
    for (std::future<void> &other : others) {
        try {
            other.get();
        } catch (...) {
            if (!failure)
                failure = std::current_exception();
        }
    }
    if (failure)
        std::rethrow_exception(failure);
}

} // namespace quintrel
