// Tests of sequence/PairingRule: the base sets of probe letters and what they
// pair with.
#include "sequence/PairingRule.hpp"

#include "sequence/Iupac.hpp"

#include <gtest/gtest.h>

#include <string>

namespace quintrel {
namespace {

bool IsBase(char c) {
    return c == 'A' || c == 'C' || c == 'G' || c == 'T';
}

// Every code in both cases stands for exactly the bases of the IUPAC table,
// pairs on its own strand with those bases only, and across the duplex with
// their partners only; every other letter pairs with nothing.
TEST(PairingRuleTest, EveryCodeStandsForItsIupacBases) {
    const std::string codes = "ACGTRYSWKMBDHVN";
    for (int c = 0; c < 256; ++c) {
        const char letter = static_cast<char>(c);
        const char upper = letter >= 'a' && letter <= 'z' ? static_cast<char>(c - 32) : letter;
        const bool code = codes.find(upper) != std::string::npos && letter != '\0';
        EXPECT_EQ(IsProbeLetter(letter), code) << c;
        EXPECT_EQ(IsDegenerateLetter(letter), code && IupacBases(upper).size() > 1) << c;
        for (char base : std::string("ACGTNacgtX-")) {
            const bool holds =
                code && IsBase(base) && IupacBases(upper).find(base) != std::string_view::npos;
            EXPECT_EQ(PairsWithTarget(letter, base), holds) << letter << " on " << base;
            const char partner = IsBase(base) ? IupacComplement(base) : base;
            EXPECT_EQ(PairsWithSite(letter, partner), holds) << letter << " across " << partner;
        }
    }
}

TEST(PairingRuleTest, SetsComplementAndName) {
    EXPECT_EQ(ProbeBaseSet('R'), 1u | 4u);
    EXPECT_EQ(ComplementBaseSet(ProbeBaseSet('R')), ProbeBaseSet('Y'));
    EXPECT_EQ(ComplementBaseSet(ProbeBaseSet('B')), ProbeBaseSet('V'));
    EXPECT_EQ(ComplementBaseSet(ProbeBaseSet('S')), ProbeBaseSet('S'));
    EXPECT_EQ(BaseSetSize(ProbeBaseSet('n')), 4u);
    EXPECT_EQ(std::string({BaseOfSet(1), BaseOfSet(2), BaseOfSet(4), BaseOfSet(8)}), "ACGT");
    EXPECT_TRUE(IsPlainProbe("GATTACA"));
    EXPECT_TRUE(IsPlainProbe(""));
    EXPECT_FALSE(IsPlainProbe("GATTaCA"));
    EXPECT_FALSE(IsPlainProbe("GATTNCA"));
}

} // namespace
} // namespace quintrel
