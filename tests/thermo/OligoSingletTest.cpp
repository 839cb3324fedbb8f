// Tests of thermo/OligoSinglet.
#include "thermo/OligoSinglet.hpp"

#include "ThermoTestFiles.hpp"
#include "text/Errors.hpp"

#include <gtest/gtest.h>

namespace quintrel {
namespace {

using testing::WriteScratchFile;

// Eight correction values, one per line, in the order the model reads them into its array.
const char *const Corrections = "-120\n-80\n40\n-150\n60\n-30\n20\n-10\n";

// An empty file leaves every correction at zero. Enthalpy is then each A/T or G/C base times its
// pair temperature times -24.85, over 1000, and entropy is -24.85 per counted base. Because that
// factor is negative, a lower per-base G/C enthalpy means TGC exceeds TAT.
TEST(OligoSingletTest, WithoutCorrectionsEnthalpyIsPairTemperaturesTimesEntropyPerBase) {
    TOligoSinglet model(WriteScratchFile("zero.txt", ""));
    for (const char *seq : {"GCGCGC", "ATATAT", "GGAATTCC"}) {
        model.SetOligonucleotide(seq);
        const double at = model.GetATContent(), gc = model.GetGCContent();
        EXPECT_DOUBLE_EQ(model.GetEnthalpy(),
                         (at * TOligoSinglet::TAT + gc * TOligoSinglet::TGC) * -24.85 / 1000);
        EXPECT_DOUBLE_EQ(model.GetEntropy(), (at + gc) * -24.85);
    }
    model.SetOligonucleotide("GGGGGG");
    const double gcPerBase = model.GetEnthalpy() / 6;
    model.SetOligonucleotide("AAAAAA");
    EXPECT_LT(gcPerBase, model.GetEnthalpy() / 6);
}

TEST(OligoSingletTest, CorrectionCountsFollowTheCensus) {
    // Powers of ten make each count readable as one digit of the sum. AATGCA
    // has AA, AT, TG, GC, CA: counts 1, 0, 1, 1, 2, 0, 0, 6.
    TOligoSinglet model(WriteScratchFile("powers.txt", "1\n10\n100\n1e3\n1e4\n1e5\n1e6\n1e7\n"));
    model.SetOligonucleotide("AATGCA");
    const double pairs = (4 * TOligoSinglet::TAT + 2 * TOligoSinglet::TGC) * -24.85;
    // AATGCA has 4 A/T and 2 G/C bases. The correction sum 60021101 is added before the division
    // by 1000, so corrections share the pair term's units.
    EXPECT_NEAR(model.GetEnthalpy(), (pairs + 60021101.0) / 1000, 1e-9);
}

struct SingletCase {
    const char *sequence;
    double na;
    double h, s, g25, tm;
};

void PrintTo(const SingletCase &c, std::ostream *os) {
    *os << c.sequence;
}

class SingletValuesTest : public ::testing::TestWithParam<SingletCase> {};

// SetNa comes before the sequence so the Tm uses it. In every case Gibbs equals H - 298.15*S/1000,
// as in -143.742675 + 118.544440 = -25.198235. Raising Na to 0.5 changes only Tm.
TEST_P(SingletValuesTest, EnergiesAndMeltingTemperature) {
    const SingletCase &c = GetParam();
    TOligoSinglet model(WriteScratchFile("corrections.txt", Corrections));
    model.SetNa(c.na);
    model.SetOligonucleotide(c.sequence);
    EXPECT_NEAR(model.GetEnthalpy(), c.h, 1e-9);
    EXPECT_NEAR(model.GetEntropy(), c.s, 1e-9);
    EXPECT_NEAR(model.GetGibbs(), c.g25, 1e-9);
    EXPECT_NEAR(model.GetTm(), c.tm, 1e-9);
}

// Above 0.115 M the sodium term adds (Na - 0.115)(11.34 - 8.91 xGC)/0.885;
// GGAATTCC is self-complementary and takes the full strand concentration.
INSTANTIATE_TEST_SUITE_P(
    Cases, SingletValuesTest,
    ::testing::Values(SingletCase{"ACGTTGCAAGGCTTAC", 0.115, -143.74267492831544, -397.6,
                                  -25.198234928315447, 66.68670043863426},
                      SingletCase{"ACGTTGCAAGGCTTAC", 0.5, -143.74267492831544, -397.6,
                                  -25.198234928315447, 69.68186993015968},
                      SingletCase{"GGAATTCC", 0.115, -71.83133746415773, -198.8,
                                  -12.559117464157724, 43.048626258342324}));

// Each non-blank line gives its first number; leading blanks and trailing words are ignored, and
// the blank line does not take a slot. Slots past the file's end stay 0. Only eight values are
// read, so a ninth line and the "not read" line are never parsed.
TEST(OligoSingletTest, ReaderTakesTheFirstNumberOfUpToEightLines) {
    TOligoSinglet five(WriteScratchFile("five.txt", "1.5 extra words\n  2\n\n3e2\t# note\n-4\n5"));
    EXPECT_EQ(five.DG(), (ArraydGvalues{1.5, 2, 300, -4, 5, 0, 0, 0}));
    TOligoSinglet ten(WriteScratchFile("ten.txt", "1\n2\n3\n4\n5\n6\n7\n8\n9\nnot read\n"));
    EXPECT_EQ(ten.DG(), (ArraydGvalues{1, 2, 3, 4, 5, 6, 7, 8}));
}

TEST(OligoSingletTest, ReaderFailures) {
    const std::string bad = WriteScratchFile("bad.txt", "1\n2\nthree\n");
    try {
        TOligoSinglet model(bad);
        FAIL() << "no error";
    } catch (const InputError &e) {
        EXPECT_EQ(e.File(), bad);
        EXPECT_EQ(e.Line(), 3);
    }
    EXPECT_THROW(TOligoSinglet(bad + ".absent"), IoError);
}

// SaveEnergies writes to EnergyFileSrc. Reading the file back must give the same doubles,
// including 1/3 and 1e300. An unwritable path raises nothing and clears the stored file name.
TEST(OligoSingletTest, SavedValuesReadBackExactly) {
    TOligoSinglet model(WriteScratchFile("in.txt", ""));
    const ArraydGvalues values{-120.125, 1.0 / 3, 4e-7, -150, 60, -30, 20, 1e300};
    model.SetDG(values);
    const std::string out = WriteScratchFile("out.txt", "");
    model.SetEnergyFileSrc(out);
    model.SaveEnergies();
    EXPECT_EQ(TOligoSinglet(out).DG(), values);

    model.SetEnergyFileSrc(out + "/no-folder/x.txt");
    EXPECT_NO_THROW(model.SaveEnergies()); // a failed save only forgets the file name
    EXPECT_EQ(model.EnergyFileSrc(), "");
}

} // namespace
} // namespace quintrel
