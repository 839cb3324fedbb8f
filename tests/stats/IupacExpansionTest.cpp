// Tests of stats/IupacExpansion.
#include "stats/IupacExpansion.hpp"

#include "text/Errors.hpp"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

namespace quintrel {
namespace {

// The count is the product of bases per code over the first len positions, stopping at the
// string's end; any character there that is no upper-case code gives 0; "" gives 1, the empty
// product. 4^16 = 2^32 does not fit so INT32_MAX is given, while 4^15 = 2^30 does.
TEST(CombinTest, NumberOfCombinations) {
    struct {
        std::string seq;
        std::int32_t len, count;
    } cases[] = {
        {"ACGT", 4, 1},
        {"NNN", 3, 64},
        {"RYB", 3, 12},
        {"SWKMDHV", 7, 2 * 2 * 2 * 2 * 3 * 3 * 3},
        {"AXG", 3, 0},
        {"acgt", 4, 0},
        {"NNN", 2, 16}, // only the first LenSeq positions
        {"NN", 9, 16},  // never past the end
        {"NXN", 1, 4},  // the bad character lies outside LenSeq
        {"", 0, 1},
        {std::string(16, 'N'), 16, INT32_MAX}, // 4^16 does not fit
        {std::string(15, 'N'), 15, 1 << 30},
    };
    for (const auto &k : cases)
        EXPECT_EQ(CalculateNoCombinations(k.seq, k.len), k.count) << k.seq << " / " << k.len;
}

TEST(CombinTest, BasesOfEveryCode) {
    const char *expected[][2] = {{"A", "A"},   {"C", "C"},   {"G", "G"},    {"T", "T"},
                                 {"R", "AG"},  {"Y", "CT"},  {"M", "AC"},   {"K", "GT"},
                                 {"S", "CG"},  {"W", "AT"},  {"B", "CGT"},  {"D", "AGT"},
                                 {"H", "ACT"}, {"V", "ACG"}, {"N", "ACGT"}, {"n", ""},
                                 {"U", ""},    {"-", ""},    {"_", ""}};
    // Starting with "stale" shows each call replaces the bases rather than appending; lower-case
    // n, U, "-" and "_" give none.
    TArrayBases bases = "stale";
    for (const auto &k : expected) {
        CasesOfAmbgBases(k[0][0], bases);
        EXPECT_EQ(bases, k[1]) << k[0];
    }
}

TEST(CombinTest, DetectPositionsListsEveryNonBaseWithinTheArrays) {
    TArrayBasesAmbg codes;
    TArrayPositions positions;
    std::uint8_t count = 99;
    // Positions count from 1 and every character other than A C G T is listed, lower case too: N
    // at 2, R at 3, x at 5.
    DetectPositions("ANRTxA", 6, codes, positions, count);
    EXPECT_EQ(count, 3);
    EXPECT_EQ(std::string(codes.data(), 3), "NRx");
    EXPECT_EQ(positions[0], 2);
    EXPECT_EQ(positions[1], 3);
    EXPECT_EQ(positions[2], 5);

    // With length 2 only "AN" is scanned, so one code.
    DetectPositions("ANRTxA", 2, codes, positions, count);
    EXPECT_EQ(count, 1);

    // The 25 Ns start at position 3; all are counted but 20 are kept, the last kept at 3 + 19 =
    // 22.
    DetectPositions("AC" + std::string(25, 'N'), 200, codes, positions, count);
    EXPECT_EQ(count, 25); // counted, but only the first 20 are kept
    EXPECT_EQ(positions[0], 3);
    EXPECT_EQ(positions[19], 22);
}

struct ExpandCase {
    std::string seq;
    std::vector<std::string> expected;
};

std::ostream &operator<<(std::ostream &o, const ExpandCase &k) {
    return o << k.seq;
}

class ExpandTest : public ::testing::TestWithParam<ExpandCase> {};

// Output starts as "stale" and n as -1 to show both are overwritten, not added to.
TEST_P(ExpandTest, EveryExpansionOnceInCounterOrder) {
    const auto &k = GetParam();
    TArraySequences out{"stale"};
    std::int32_t n = -1;
    MakeSequences(k.seq, static_cast<std::uint8_t>(k.seq.size()), out, n);
    EXPECT_EQ(out, k.expected);
    EXPECT_EQ(n, static_cast<std::int32_t>(k.expected.size()));
}

// Expansions are cut to the first 20 letters; in the last case the Y at position 20 gives two, and
// the 19 Ns after the cut add nothing.
const std::string k20 = "ACGTACGTACGTACGTACGT";
INSTANTIATE_TEST_SUITE_P(
    Cases, ExpandTest,
    ::testing::Values(ExpandCase{"ACNT", {"ACAT", "ACCT", "ACGT", "ACTT"}},
                      ExpandCase{"ARN", {"AAA", "AAC", "AAG", "AAT", "AGA", "AGC", "AGG", "AGT"}},
                      ExpandCase{"BW", {"CA", "CT", "GA", "GT", "TA", "TT"}},
                      ExpandCase{"GATTACA", {"GATTACA"}}, ExpandCase{"", {""}},
                      ExpandCase{k20 + "GGGGG", {k20}}, // cut to 20
                      ExpandCase{k20 + "NNNNN", {k20}}, // codes past the cut give one entry
                      ExpandCase{"ACGTACGTACGTACGTACGY" + std::string(19, 'N'),
                                 {"ACGTACGTACGTACGTACGC", "ACGTACGTACGTACGTACGT"}}));

// The test expects MAXCOMBIN to equal 4^8 = 65536, in counter order from AAAAAAAA through AAAAAAAC
// to TTTTTTTT.
TEST(CombinTest, EightNsFillTheArrayExactly) {
    TArraySequences out;
    std::int32_t n = 0;
    MakeSequences("NNNNNNNN", 8, out, n);
    ASSERT_EQ(n, MAXCOMBIN);
    ASSERT_EQ(out.size(), static_cast<std::size_t>(MAXCOMBIN));
    EXPECT_EQ(out.front(), "AAAAAAAA");
    EXPECT_EQ(out[1], "AAAAAAAC");
    EXPECT_EQ(out.back(), "TTTTTTTT");
}

TEST(CombinTest, ExpansionsBeyondTheCapacitiesAreRefused) {
    // Each case must throw UsageError and leave the output empty and n at 0; a U past the
    // 20-letter cut is still refused.
    const std::string cases[] = {
        "NNNNNNNNN",                                 // 4^9 sequences
        "RRRRRRRRRRRRRRRRR",                         // 2^17
        std::string(20, 'A') + std::string(21, 'R'), // 21 ambiguous positions
        "ACXT",                                      // X stands for no base
        "ACgT",                                      // lower case
        std::string(30, 'A') + "U",                  // even past the cut
    };
    for (const auto &seq : cases) {
        TArraySequences out{"stale"};
        std::int32_t n = -1;
        EXPECT_THROW(MakeSequences(seq, 0, out, n), UsageError) << seq;
        EXPECT_TRUE(out.empty()) << seq;
        EXPECT_EQ(n, 0) << seq;
    }
}

TEST(CombinTest, CombineBasesStopsAtTheArrayCapacity) {
    // The output already holds MAXCOMBIN-2 entries; one N at position 1 would add four, only AA
    // and CA fit, false is returned, and the N is put back in the work string.
    TArraySequences out(MAXCOMBIN - 2, "x");
    TArrayBasesAmbg codes{};
    TArrayPositions positions{};
    codes[0] = 'N';
    positions[0] = 1;
    std::string work = "NA";
    EXPECT_FALSE(CombineBases(work, codes, positions, 1, 0, out));
    EXPECT_EQ(out.size(), static_cast<std::size_t>(MAXCOMBIN));
    EXPECT_EQ(out[MAXCOMBIN - 2], "AA");
    EXPECT_EQ(out[MAXCOMBIN - 1], "CA");
    EXPECT_EQ(work, "NA"); // the work copy is restored
}

} // namespace
} // namespace quintrel
