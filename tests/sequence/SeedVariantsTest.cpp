// Tests of sequence/SeedVariants: the plain words a degenerate seed word
// stands for.
#include "sequence/SeedVariants.hpp"

#include "text/Errors.hpp"

#include <gtest/gtest.h>

#include <string>

namespace quintrel {
namespace {

// Packs a plain word two bits per base, A=0 C=1 G=2 T=3, first base highest: "GA" gives 2<<2|0 =
// 8.
std::uint32_t Code(const std::string &plain) {
    std::uint32_t code = 0;
    for (char c : plain)
        code = code << 2 | static_cast<std::uint32_t>(std::string("ACGT").find(c));
    return code;
}

std::vector<std::uint32_t> Variants(const std::string &word) {
    // The sentinel 99 shows AppendSeedVariants appends after what is there instead of clearing the
    // vector; it is checked and dropped, and the count must match SeedVariantCount.
    std::vector<std::uint32_t> codes{99}; // appended after what is there
    AppendSeedVariants(word, codes);
    EXPECT_EQ(codes.front(), 99u);
    codes.erase(codes.begin());
    EXPECT_EQ(codes.size(), SeedVariantCount(word)) << word;
    return codes;
}

TEST(SeedVariantsTest, ExpandsEveryCodeInIncreasingOrder) {
    // Expected codes rise: "RA" gives AA (0) then GA (8); the empty word gives one code, 0.
    const std::pair<std::string, std::vector<std::string>> cases[] = {
        {"GATC", {"GATC"}},
        {"gatc", {"GATC"}},
        {"RA", {"AA", "GA"}},
        {"MCY", {"ACC", "ACT", "CCC", "CCT"}},
        {"BV", {"CA", "CC", "CG", "GA", "GC", "GG", "TA", "TC", "TG"}},
        {"", {""}},
    };
    for (const auto &[word, plain] : cases) {
        std::vector<std::uint32_t> expected;
        for (const std::string &p : plain)
            expected.push_back(Code(p));
        EXPECT_EQ(Variants(word), expected) << word;
    }
    // Six Ns give 4^6 = 4096 words, while a word holding X gives none.
    EXPECT_EQ(Variants("NNNNNN").size(), 4096u);
    EXPECT_EQ(SeedVariantCount("ACNNX"), 0u);
}

TEST(SeedVariantsTest, RefusesWhatItCannotCode) {
    std::vector<std::uint32_t> codes;
    EXPECT_THROW(AppendSeedVariants("ACGT1", codes), UsageError);
    EXPECT_THROW(AppendSeedVariants(std::string(16, 'A'), codes), UsageError);
    // A refused word leaves the vector untouched.
    EXPECT_TRUE(codes.empty());
}

TEST(SeedVariantsTest, ReverseComplementCode) {
    // The length is passed with the code; GATTACA reversed and complemented gives TGTAATC.
    EXPECT_EQ(ReverseComplementCode(Code("AACGTT"), 6), Code("AACGTT"));
    EXPECT_EQ(ReverseComplementCode(Code("GATTACA"), 7), Code("TGTAATC"));
    EXPECT_EQ(ReverseComplementCode(Code("CCCCCCCCCCCCCCC"), 15), Code("GGGGGGGGGGGGGGG"));
}

} // namespace
} // namespace quintrel
