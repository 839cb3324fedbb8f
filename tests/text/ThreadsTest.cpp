// Tests of text/Threads.
#include "text/Threads.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <stdexcept>
#include <vector>

namespace quintrel {
namespace {

TEST(UsableCores, AtLeastOne) {
    EXPECT_GE(UsableCores(), 1);
}

// Asked counts are kept up to the bound; none asked means every usable core.
TEST(ThreadsFor, AskedUpToTheBound) {
    EXPECT_EQ(ThreadsFor(0), static_cast<std::size_t>(UsableCores()));
    EXPECT_EQ(ThreadsFor(1), 1u);
    EXPECT_EQ(ThreadsFor(kMaxThreads), static_cast<std::size_t>(kMaxThreads));
    EXPECT_EQ(ThreadsFor(2000000000), static_cast<std::size_t>(kMaxThreads));
}

// Every item once, in consecutive slices numbered from 0, however the items
// and the threads compare.
TEST(ForEachSlice, CoversEveryItemOnce) {
    for (const std::size_t count : {0u, 1u, 3u, 10u, 1001u})
        for (const std::size_t threads : {0u, 1u, 2u, 3u, 16u}) {
            std::vector<int> seen(count, 0);
            std::vector<std::pair<std::size_t, std::size_t>> slices(16, {0, 0});
            std::mutex lock;
            ForEachSlice(count, threads,
                         [&](std::size_t slice, std::size_t begin, std::size_t end) {
                             const std::lock_guard<std::mutex> hold(lock);
                             slices.at(slice) = {begin, end};
                             for (std::size_t i = begin; i < end; ++i)
                                 ++seen[i];
                         });
            EXPECT_EQ(seen, std::vector<int>(count, 1)) << count << " " << threads;
            const std::size_t used = std::max<std::size_t>(1, std::min(count, threads));
            for (std::size_t s = 1; s < used; ++s)
                EXPECT_EQ(slices[s].first, slices[s - 1].second) << count << " " << threads;
        }
}

// A failure anywhere is thrown once every slice has ended; of several, the
// first slice's.
TEST(ForEachSlice, FailureIsThrownAfterEverySliceEnded) {
    std::atomic<int> ended{0};
    try {
        ForEachSlice(4, 4, [&](std::size_t slice, std::size_t, std::size_t) {
            ++ended;
            if (slice >= 2)
                throw std::runtime_error("slice " + std::to_string(slice));
        });
        FAIL() << "no failure";
    } catch (const std::runtime_error &e) {
        EXPECT_STREQ(e.what(), "slice 2");
    }
    EXPECT_EQ(ended.load(), 4);
}

} // namespace
} // namespace quintrel
