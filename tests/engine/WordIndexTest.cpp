// Tests of engine/WordIndex.
#include "engine/WordIndex.hpp"

#include "stats/WordHash.hpp"
#include "text/Errors.hpp"

#include <gtest/gtest.h>

#include <sstream>
#include <vector>

namespace quintrel {
namespace {

using lookup::TLookupTable;
using Status = linked::TStatus;

std::vector<std::uint32_t> Walk(TLookupTable &t, std::int32_t index) {
    std::vector<std::uint32_t> out;
    t.First(index);
    while (t.Status() != Status::EOL) {
        out.push_back(t.GetPosition(index));
        t.Next(index);
    }
    return out;
}

TEST(LookupTableTest, WalksNewestFirstAndCounts) {
    TLookupTable t(256);
    for (std::uint32_t p : {5u, 9u, 12u})
        t.Insert("ACGT", p);
    EXPECT_EQ(t.HashValue(), 27); // A=0 C=1 G=2 T=3, first most significant
    EXPECT_EQ(Walk(t, 27), (std::vector<std::uint32_t>{12, 9, 5}));
    EXPECT_EQ(t.Count(27), 3);
    EXPECT_EQ(t.Count(0), 0);
    EXPECT_TRUE(Walk(t, 0).empty());
    // Indexes outside the table are empty chains, never a read beyond it.
    for (std::int32_t outside : {-1, 256, 1 << 20}) {
        EXPECT_EQ(t.Count(outside), 0);
        EXPECT_TRUE(Walk(t, outside).empty());
    }
}

TEST(LookupTableTest, StatusesOfAOneElementWalk) {
    TLookupTable t(16);
    t.Insert("GA", 4);
    t.First(8);
    EXPECT_EQ(t.Status(), Status::OnFirst);
    EXPECT_EQ(t.GetPosition(8), 4u);
    EXPECT_EQ(t.Status(), Status::EOL);
    t.Next(8);
    // Past the end the cursor is nil: no position, and Next keeps EOL.
    EXPECT_EQ(t.GetPosition(8), 0u);
    t.Next(8);
    EXPECT_EQ(t.Status(), Status::EOL);
}

TEST(LookupTableTest, NonBaseTakesTheCodeToItsRight) {
    TLookupTable t(256);
    t.Insert("ACGN", 1);
    const std::int32_t withN = t.HashValue();
    t.Insert("ACGA", 2);
    EXPECT_EQ(withN, t.HashValue());
    t.Insert("GATC", 3);
    EXPECT_EQ(t.HashValue(), 141);
    EXPECT_THROW(t.Insert("TTTTT", 4), UsageError); // 4^5 cells would be needed
}

TEST(LookupTableTest, BatchInsertEqualsDescendingSingleInserts) {
    // Codes per position 1..8, -1 = not indexed; the table already holds
    // an older element in chain 2.
    const std::vector<std::int32_t> codes{2, 0, 2, -1, 3, 2, 0, -1};
    TLookupTable batch(4), single(4);
    batch.InsertAt(2, 100);
    single.InsertAt(2, 100);
    batch.InsertDescending(codes);
    for (std::size_t i = codes.size(); i-- > 0;)
        if (codes[i] >= 0)
            single.InsertAt(codes[i], static_cast<std::uint32_t>(i + 1));
    for (std::int32_t c = 0; c < 4; ++c)
        EXPECT_EQ(Walk(batch, c), Walk(single, c)) << "chain " << c;
    EXPECT_EQ(Walk(batch, 2), (std::vector<std::uint32_t>{1, 3, 6, 100}));
}

TEST(LookupTableTest, ShowAllDataListsEveryCell) {
    TLookupTable t(4);
    t.Insert("G", 7);
    std::ostringstream out;
    t.ShowAllData(out);
    EXPECT_EQ(out.str(), "Hash = 0: \nHash = 1: \nHash = 2: 7, \nHash = 3: \n");
}

// The run's index lists the same positions as the lookup table's chains, in
// increasing order, whether it keeps an offset per code (long target) or
// sorted codes (short target), and forgets the previous target when rebuilt.
TEST(WordIndexTest, PositionsMatchTheLookupTable) {
    std::string longTarget(5000, 'A');
    unsigned x = 1;
    for (char &c : longTarget) {
        x = x * 1103515245u + 12345u;
        c = "ACGTN"[(x >> 16) % 41 == 0 ? 4 : (x >> 16) % 4];
    }
    TWordIndex index;
    for (const std::string &target : {longTarget, longTarget.substr(0, 200), std::string("ACG"),
                                      std::string("NNNNACGTNACGTACGTT")}) {
        for (std::int32_t w : {1, 4, 6}) {
            index.Build(target, w);
            TLookupTable table(1 << (2 * w));
            std::vector<std::int32_t> codes;
            for (std::size_t i = 0; i + w <= target.size(); ++i) {
                const std::string_view word = std::string_view(target).substr(i, w);
                codes.push_back(word.find_first_not_of("ACGT") == std::string_view::npos
                                    ? PerfectHash(word)
                                    : -1);
            }
            table.InsertDescending(codes);
            std::size_t total = 0;
            for (std::int32_t code = 0; code < (1 << (2 * w)); ++code) {
                const auto positions = index.Positions(code);
                EXPECT_EQ(std::vector<std::uint32_t>(positions.begin(), positions.end()),
                          Walk(table, code))
                    << target.size() << " w=" << w << " code " << code;
                total += positions.size();
            }
            EXPECT_EQ(total, index.Size());
            EXPECT_TRUE(index.Positions(-1).empty());
            EXPECT_TRUE(index.Positions(1 << (2 * w)).empty());
        }
    }
    EXPECT_THROW(index.Build(longTarget, 16), UsageError);
    EXPECT_THROW(index.Build(longTarget, 0), UsageError);
}

// A genome-sized target is counted and placed in two halves: each code's
// starts must still come in increasing position, words across the cut too.
TEST(WordIndexTest, GenomeSizedTargetKeepsEveryStartInOrder) {
    std::string target(2'500'003, 'A');
    unsigned x = 7;
    for (char &c : target) {
        x = x * 1103515245u + 12345u;
        c = "ACGTN"[(x >> 16) % 997 == 0 ? 4 : (x >> 16) % 4];
    }
    const std::int32_t w = 9;
    std::vector<std::vector<std::uint32_t>> expected(std::size_t{1} << (2 * w));
    for (std::size_t i = 0; i + w <= target.size(); ++i) {
        const std::string_view word = std::string_view(target).substr(i, w);
        if (word.find('N') == std::string_view::npos)
            expected[static_cast<std::size_t>(PerfectHash(word))].push_back(
                static_cast<std::uint32_t>(i + 1));
    }
    TWordIndex index;
    index.Build(target, w);
    std::size_t total = 0;
    for (std::size_t code = 0; code < expected.size(); ++code) {
        const auto positions = index.Positions(static_cast<std::int32_t>(code));
        ASSERT_EQ(std::vector<std::uint32_t>(positions.begin(), positions.end()), expected[code])
            << "code " << code;
        total += expected[code].size();
    }
    EXPECT_EQ(index.Size(), total);
}

} // namespace
} // namespace quintrel
