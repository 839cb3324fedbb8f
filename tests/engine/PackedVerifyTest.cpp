// The packed count must agree with a base-by-base count wherever the window
// lies: across word boundaries, at the target's end, over non-bases, and
// for probes longer than one word; past Max it only has to say so.
#include "engine/PackedVerify.hpp"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace quintrel {
namespace {

int NaiveMismatches(const std::string &target, std::size_t at, const std::string &pattern) {
    int count = 0;
    for (std::size_t i = 0; i < pattern.size(); ++i)
        count += target[at + i] != pattern[i];
    return count;
}

TEST(PackedVerifyTest, AgreesWithBaseByBaseCountUpToMax) {
    std::mt19937 rng(424242);
    const std::string alphabet = "ACGTACGTACGTACGTNnax-";
    std::string target(301, 'A');
    for (char &c : target)
        c = alphabet[rng() % alphabet.size()];
    const TPackedBases packed(target);
    ASSERT_EQ(packed.Size(), target.size());
    int checked = 0;
    for (int round = 0; round < 4000; ++round) {
        const std::size_t length = 1 + rng() % 100;
        const std::size_t at =
            round % 7 == 0 ? target.size() - length : rng() % (target.size() - length + 1);
        // Mostly near copies of the window, so that small counts are common.
        std::string pattern(length, 'A');
        for (std::size_t i = 0; i < length; ++i) {
            const char t = target[at + i];
            const bool base = t == 'A' || t == 'C' || t == 'G' || t == 'T';
            pattern[i] = base && rng() % 8 != 0 ? t : "ACGT"[rng() % 4];
        }
        const int max = static_cast<int>(rng() % 12);
        const int naive = NaiveMismatches(target, at, pattern);
        const int fast = PackedMismatches(packed, at, PackPattern(pattern), max);
        if (naive <= max)
            EXPECT_EQ(fast, naive) << "at " << at << ", length " << length;
        else
            EXPECT_GT(fast, max) << "at " << at << ", length " << length;
        checked += naive <= max;
    }
    EXPECT_GT(checked, 500);
}

TEST(PackedVerifyTest, BasesReadFromAnyStartAndNothingPairsPastTheEnd) {
    const std::string target = "ACGTTGCA" + std::string(30, 'G') + "TTN";
    const TPackedBases packed(target);
    EXPECT_EQ(packed.Bases(0) & 0xFF, 0b11100100u);     // T G C A, first base lowest
    EXPECT_EQ(packed.Bases(33) & 0xF, 0b1010u);         // G G across the word boundary
    EXPECT_EQ(packed.NonBases(38) & 0xFF, 0b01010000u); // T T N, then past the end
    EXPECT_EQ(packed.NonBases(0) & 0xFFFF, 0u);
}

} // namespace
} // namespace quintrel
