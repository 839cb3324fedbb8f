// Tests of stats/WordHash.
#include "stats/WordHash.hpp"

#include "text/Errors.hpp"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <set>
#include <string>

namespace quintrel::hash {
namespace {

// Each expected code reads A, C, G and T as the base-4 digits 0 to 3, most significant first: GATC
// is 2·64 + 0·16 + 3·4 + 1 = 141. Fifteen T's give 4^15 − 1, C plus fifteen A's give 4^15, and G
// plus fifteen A's give 2·4^15 = 2^31, which becomes INT_MIN in a signed 32-bit result. Lower-case
// letters count 0, as "acgt" shows.
TEST(HashTest, PerfectHashIsTheBase4CodeAndWrapsIn32Bits) {
    struct {
        std::string word;
        std::int32_t code;
    } cases[] = {
        {"GATC", 141},
        {"TTT", 63},
        {"AC", 1},
        {"CA", 4},
        {"", 0},
        {"ANT", 15}, // N takes the code of its right neighbour
        {"ATT", 15},
        {"TN", 12}, // a last non-base counts 0
        {"acgt", 0},
        {std::string(15, 'T'), 1073741823},
        {"C" + std::string(15, 'A'), 1073741824},
        {"G" + std::string(15, 'A'), INT_MIN}, // 2^31 wraps
        {std::string(16, 'T'), -1},
        {"GC" + std::string(16, 'T'), -1}, // only the last 16 characters count
    };
    // The word is streamed after each check so a failing case names itself.
    for (const auto &k : cases)
        EXPECT_EQ(PerfectHash(k.word), k.code) << k.word;
    EXPECT_EQ(quintrel::PerfectHash("GATC"), 141); // reachable without the unit prefix
}

// The expected values follow C++ remainder rules, where the result takes the sign of the code: 141
// % 100 = 41, INT_MIN % 100 = −48, and 141 % −100 = 41. A modulus of −1 gives 0 even for INT_MIN,
// and a modulus of 0 is refused with UsageError.
TEST(HashTest, HashVariantIsTheSignedRemainder) {
    EXPECT_EQ(HashVariant("TTT", 100), 63);
    EXPECT_EQ(HashVariant("GATC", 100), 41);
    EXPECT_EQ(HashVariant("G" + std::string(15, 'A'), 100), -48); // sign of the code
    EXPECT_EQ(HashVariant("G" + std::string(15, 'A'), -1), 0);
    EXPECT_EQ(HashVariant("GATC", -100), 41);
    EXPECT_THROW(HashVariant("GATC", 0), UsageError);
}

// The expected slots match code × N ÷ 4^length, rounded down. TTT gives 63·100/64 = 98.4, so 98.
// Fifteen T's with N = INT_MAX give (2^30 − 1)(2^31 − 1)/2^30, just under INT_MAX − 1. Their
// product needs about 61 bits. Words of 16 letters are refused.
TEST(HashTest, HashVariant2ScalesTheCodeIntoTheTable) {
    EXPECT_EQ(HashVariant2("TTT", 100), 98);
    EXPECT_EQ(HashVariant2("AAA", 100), 0);
    EXPECT_EQ(HashVariant2("", 100), 0);
    EXPECT_EQ(HashVariant2(std::string(15, 'T'), 100), 99);
    EXPECT_EQ(HashVariant2(std::string(15, 'T'), INT_MAX), INT_MAX - 2); // 64-bit product
    EXPECT_THROW(HashVariant2(std::string(16, 'A'), 100), UsageError);
}

// The multiplier is the sum of the letter values, so order never matters. T counts 3 (3 ×
// 0.618034), G counts 2 each, and X counts −1. The fraction keeps its sign, so the slot can be
// negative.
TEST(HashTest, HashMultDependsOnCompositionOnly) {
    for (std::int32_t n : {1, 10, 100, 12345})
        EXPECT_EQ(HashMult("A", n), 0);
    EXPECT_EQ(HashMult("ACG", 77), HashMult("GCA", 77));
    EXPECT_EQ(HashMult("T", 100), 86);  // frac(1.854102) * 101 = 86.26
    EXPECT_EQ(HashMult("X", 100), -62); // frac(-0.618034) * 101 = -62.42
    EXPECT_EQ(HashMult("GG", 100), 47); // frac(2.472136) * 101 = 47.68
}

// A table of 3 slots filled so that every probe path is taken.
class WordTableTest : public ::testing::Test {
protected:
    // Inserts a record carrying only the word into a 3-slot table and leaves the outcome in dup,
    // full and freq.
    void Insert(const char *word) {
        TRecData r;
        r.SubSec = word;
        HashInsert(table, r, 3, dup, full, freq);
    }
    // The array has more slots than the 3 in use, so table[3] can be read to show that nothing
    // spills past N.
    THashArray table;
    // These start at values an insert never leaves behind, so each check shows that Insert
    // overwrote them.
    bool dup = true, full = true;
    std::int32_t freq = -1;
};

// Slots are the code modulo 3: AA 0 → 0; AT 3 → 0, taken, so 1; CA 4 → 1, taken, so 2.
TEST_F(WordTableTest, LinearProbingCountsAndReportsAFullTable) {
    Insert("AA"); // code 0 -> slot 0
    EXPECT_FALSE(dup);
    EXPECT_FALSE(full);
    EXPECT_EQ(freq, 0);
    Insert("AT"); // code 3 -> slot 0 taken -> 1
    Insert("CA"); // code 4 -> slot 1 taken -> 2
    EXPECT_EQ(HashSearch(table, "AA", 3), 0);
    EXPECT_EQ(HashSearch(table, "AT", 3), 1);
    EXPECT_EQ(HashSearch(table, "CA", 3), 2);
    EXPECT_EQ(table[1].Freq, 1);

    // A repeated word is found at its slot, its count rises to 2, and the new count is reported in
    // freq with dup set.
    Insert("AT");
    EXPECT_TRUE(dup);
    EXPECT_EQ(freq, 2);
    Insert("AT");
    EXPECT_EQ(freq, 3);
    EXPECT_EQ(table[1].Freq, 3);

    // CC starts at slot 2 (5 mod 3), finds every slot held by another word and wraps back. It is
    // reported full, with freq 0 and dup clear.
    Insert("CC"); // code 5 -> slot 2, then round to the start: full
    EXPECT_TRUE(full);
    EXPECT_FALSE(dup);
    EXPECT_EQ(freq, 0);
    EXPECT_EQ(HashSearch(table, "CC", 3), -1);
    EXPECT_EQ(table[3].SubSec, ""); // nothing written past the first N slots
}

// INT_MIN % 3 is −2, and the word lands in slot 1, so a negative remainder is moved into range by
// adding N.
TEST_F(WordTableTest, NegativeCodesAndBadArgumentsStayInsideTheTable) {
    const std::string longWord = "G" + std::string(15, 'A'); // code INT_MIN, remainder -2
    Insert(longWord.c_str());
    EXPECT_EQ(HashSearch(table, longWord, 3), 1);
    EXPECT_EQ(HashSearch(table, "", 3), -1);
    // GG hashes to slot 1 (10 mod 3), finds the long word there, and then meets free slot 2.
    EXPECT_EQ(HashSearch(table, "GG", 3), -1); // stops at a free slot
    // An empty word can be searched for but not inserted.
    EXPECT_THROW(Insert(""), UsageError);
    TRecData r;
    r.SubSec = "A";
    // The table size must be at least 1 and at most 121.
    EXPECT_THROW(HashInsert(table, r, 0, dup, full, freq), UsageError);
    EXPECT_THROW(HashInsert(table, r, 122, dup, full, freq), UsageError);
    EXPECT_THROW(HashSearch(table, "A", 122), UsageError);
    HashInsert(table, r, 121, dup, full, freq);
    EXPECT_EQ(HashSearch(table, "A", 121), 0);
}

// The expected result is 2 whenever some window of the given size occurs twice, and 0 otherwise.
// That includes a size of 0, a size longer than the sequence, and an empty sequence.
TEST(HashTest, SearchRepeatsFindsTheFirstRepeatedWindow) {
    struct {
        const char *seq;
        std::int32_t size, result;
    } cases[] = {
        {"ACGTACGT", 4, 2}, {"ACGT", 2, 0},     {"AAAA", 2, 2}, {"AAAA", 0, 0},
        {"AAAA", 5, 0},     {"ACGTTGCA", 3, 0}, {"", 1, 0},
    };
    for (const auto &k : cases)
        EXPECT_EQ(SearchRepeats(k.seq, k.size), k.result) << k.seq << " / " << k.size;
}

// Every word of 4 letters once (a de Bruijn sequence, by Martin's
// prefer-largest rule), so that its windows never repeat.
std::string AllWordsOfFour() {
    // The sequence starts with three A's. Each step appends the first letter, in the order T, G,
    // C, A, whose last-three-plus-letter word is new.
    std::string s = "AAA";
    std::set<std::string> seen;
    // Stops once no letter yields an unused word, after all 256 words have been used.
    for (bool grown = true; grown;) {
        grown = false;
        for (char c : {'T', 'G', 'C', 'A'}) {
            std::string w = s.substr(s.size() - 3) + c;
            // insert().second is true only for a word not yet seen, so only then does the string
            // grow.
            if (seen.insert(w).second) {
                s += c;
                grown = true;
                break;
            }
        }
    }
    return s;
}

// The length 259 is 3 + 256: each of the 256 four-letter windows appears exactly once, so no
// repeat is found.
TEST(HashTest, SearchRepeatsDropsNewWindowsOnceTheTableIsFull) {
    const std::string all = AllWordsOfFour();
    ASSERT_EQ(all.size(), 259u);
    EXPECT_EQ(SearchRepeats(all, 4), 0);
    // Windows that span the bar contain it, so they equal no window of the prefix. The appended
    // four letters are the only possible repeat. The window at offset 130 is in the prefix too,
    // yet no repeat is reported, so windows beyond the table's capacity are not stored.
    const std::string prefix = all.substr(0, 153);                     // 150 distinct windows
    EXPECT_EQ(SearchRepeats(prefix + "|" + all.substr(0, 4), 4), 2);   // stored early
    EXPECT_EQ(SearchRepeats(prefix + "|" + all.substr(130, 4), 4), 0); // was dropped
}

// Holds one sequence and its expected dinucleotide entropy, Shannon entropy in bits and in decimal
// digits, and weighted Shannon entropy in bits.
struct EntropyCase {
    const char *seq;
    double sequenceEntropy, bits, digits, weightedBits;
};

// Lets gtest print a failing case as its sequence.
std::ostream &operator<<(std::ostream &o, const EntropyCase &k) {
    return o << k.seq;
}

class EntropyTest : public ::testing::TestWithParam<EntropyCase> {};

TEST_P(EntropyTest, DinucleotideMeasures) {
    const auto &k = GetParam();
    EXPECT_DOUBLE_EQ(SequenceEntropy(k.seq), k.sequenceEntropy);
    EXPECT_DOUBLE_EQ(ShanonEntropy(k.seq, true), k.bits);
    EXPECT_DOUBLE_EQ(ShanonEntropy(k.seq, false), k.digits);
    EXPECT_DOUBLE_EQ(ShanonEntropyWeighted(k.seq, true), k.weightedBits);
}

// A sequence of four letters has three dinucleotides, so the fractions below are in thirds.
const double kThird = 1.0 / 3.0;
// The SequenceEntropy values equal the distinct mixed dinucleotide kinds over all dinucleotides:
// AC and CA in ACAC give 2/3. The weighted measure keeps only the mixed kinds' terms, so AACC
// gives just AC's −1/3·log2(1/3). Sequences under two letters have no dinucleotide and give 0.
INSTANTIATE_TEST_SUITE_P(
    Cases, EntropyTest,
    ::testing::Values(
        EntropyCase{"AAAAAA", 0, 0, 0, 0},
        EntropyCase{"ACGT", 1, std::log2(3.0), std::log10(3.0), std::log2(3.0)},
        // AA, AC, CC: one mixed kind; the homodinucleotides still divide
        EntropyCase{"AACC", kThird, std::log2(3.0), std::log10(3.0), -kThird *std::log2(kThird)},
        // AC twice, CA once
        EntropyCase{"ACAC", 2 * kThird,
                    -(2 * kThird * std::log2(2 * kThird) + kThird * std::log2(kThird)),
                    -(2 * kThird * std::log10(2 * kThird) + kThird * std::log10(kThird)),
                    -(2 * kThird * std::log2(2 * kThird) + kThird * std::log2(kThird))},
        EntropyCase{"NC", 0, 0, 0, 0}, // counted as CC
        EntropyCase{"A", 0, 0, 0, 0}, EntropyCase{"", 0, 0, 0, 0}));

} // namespace
} // namespace quintrel::hash
