// Tests of thermo/OligoModel.
#include "thermo/OligoModel.hpp"

#include "text/Errors.hpp"

#include <gtest/gtest.h>

namespace quintrel {
namespace {

// The base class with the model operations stubbed out.
class BareOligo : public TOligoclass {
public:
    // Stubs out the model operations so the base class can be built and only its composition,
    // complement, census and numeric code are exercised.
    void ReadEnergies() override {}
    void SaveEnergies() override {}
    double GetEntropy() override { return 0.0; }
    double GetEnthalpy() override { return 0.0; }
    double GetGibbs() override { return 0.0; }
    double GetTm() override { return 0.0; }
};

// Expected A/T count, G/C count, count of other letters, and G/C fraction for one sequence.
struct CompositionCase {
    const char *sequence;
    int at, gc, other;
    double xgc;
};

void PrintTo(const CompositionCase &c, std::ostream *os) {
    *os << c.sequence;
}

class OligoCompositionTest : public ::testing::TestWithParam<CompositionCase> {};

// Only upper-case letters are counted. The G/C fraction divides by the full length, others
// included: "ACGTNRYU-" has 2 of 9. Lower-case "acgt" lands in no count at all, and an empty
// sequence gives 0.
TEST_P(OligoCompositionTest, CountsUpperCaseBasesAndAmbiguityLetters) {
    const CompositionCase &c = GetParam();
    BareOligo oligo;
    oligo.SetOligonucleotide(c.sequence);
    EXPECT_EQ(oligo.GetATContent(), c.at);
    EXPECT_EQ(oligo.GetGCContent(), c.gc);
    EXPECT_EQ(oligo.GetOtherBases(), c.other);
    EXPECT_DOUBLE_EQ(oligo.GetXGC(), c.xgc);
}

INSTANTIATE_TEST_SUITE_P(Cases, OligoCompositionTest,
                         ::testing::Values(CompositionCase{"", 0, 0, 0, 0.0},
                                           CompositionCase{"GGGGCCCCAA", 2, 8, 0, 0.8},
                                           CompositionCase{"acgt", 0, 0, 0,
                                                           0.0}, // lower case is not counted
                                           CompositionCase{"ACGTNRYU-", 2, 2, 3, 2.0 / 9.0}));

// Reading the counts once, then setting a new sequence, must not return the old values. AATT has
// steps AA, AT and TT, where AA and TT share one class, giving NAATT 2 and NATAT 1.
TEST(OligoclassTest, NewSequenceInvalidatesCachedCounts) {
    BareOligo oligo;
    oligo.SetOligonucleotide("GGGG");
    ASSERT_EQ(oligo.GetGCContent(), 4);
    ASSERT_EQ(oligo.GetRecNN().NCCGG, 3);
    oligo.SetOligonucleotide("AATT");
    EXPECT_EQ(oligo.GetGCContent(), 0);
    EXPECT_EQ(oligo.GetATContent(), 4);
    EXPECT_EQ(oligo.GetRecNN(), (TRecNN{.NAATT = 2, .NATAT = 1}));
    EXPECT_EQ(oligo.GetRecNN(), (TRecNN{.NAATT = 2, .NATAT = 1})); // counted once
}

struct ComplementCase {
    std::string sequence;
    std::string complement;
    TypeSymmetry symmetry;
};

void PrintTo(const ComplementCase &c, std::ostream *os) {
    *os << c.sequence;
}

class OligoComplementTest : public ::testing::TestWithParam<ComplementCase> {};

// The complement is the reverse complement, and the symmetry says whether it equals the sequence.
// An empty sequence counts as self-complementary. Letters with no complement, such as lower case
// or U, come out as NUL characters.
TEST_P(OligoComplementTest, ReverseComplementAndSymmetry) {
    const ComplementCase &c = GetParam();
    BareOligo oligo;
    oligo.SetOligonucleotide(c.sequence);
    EXPECT_EQ(oligo.GetComplement(), c.complement);
    EXPECT_EQ(oligo.GetSymmetry(), c.symmetry);
}

INSTANTIATE_TEST_SUITE_P(Cases, OligoComplementTest,
                         ::testing::Values(ComplementCase{"ACGT", "ACGT", TypeSymmetry::self_com},
                                           ComplementCase{"AACG", "CGTT", TypeSymmetry::non_self},
                                           ComplementCase{"", "", TypeSymmetry::self_com},
                                           ComplementCase{"acgt", std::string(4, '\0'),
                                                          TypeSymmetry::non_self},
                                           ComplementCase{"BDKRNSWU", std::string("\0WSNYMHV", 8),
                                                          TypeSymmetry::non_self}));

struct CensusCase {
    const char *sequence;
    TRecNN census;
};

void PrintTo(const CensusCase &c, std::ostream *os) {
    *os << c.sequence;
}

class OligoCensusTest : public ::testing::TestWithParam<CensusCase> {};

// Each adjacent step is counted in its Watson-Crick class, and a step read from either strand
// shares a class. In GTAC, GT and AC both count toward NACGT. Any step touching N or a lower-case
// letter counts nowhere.
TEST_P(OligoCensusTest, CountsWatsonCrickClasses) {
    BareOligo oligo;
    oligo.SetOligonucleotide(GetParam().sequence);
    EXPECT_EQ(oligo.GetRecNN(), GetParam().census);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, OligoCensusTest,
    ::testing::Values(
        CensusCase{"AAT", {.NAATT = 1, .NATAT = 1}}, CensusCase{"GTAC", {.NTATA = 1, .NACGT = 2}},
        CensusCase{
            "CGCATGAGCTCC",
            {.NCCGG = 1, .NATAT = 1, .NCGCG = 1, .NGCGC = 2, .NCATG = 2, .NAGCT = 2, .NGATC = 2}},
        CensusCase{"ANTacg", {}}));

// ACGT is 0*64 + 1*16 + 2*4 + 3 = 27. An unknown letter inside the word takes G's digit 2, but at
// the end it takes 0, so CN is 1*4 + 0 = 4.
TEST(OligoclassTest, NumericCodeIsBase4WithLastLetterLeastSignificant) {
    BareOligo oligo;
    EXPECT_EQ(oligo.SequenceToNumeric("T"), 3);
    EXPECT_EQ(oligo.SequenceToNumeric("TA"), 12);
    EXPECT_EQ(oligo.SequenceToNumeric("ACGT"), 27);
    EXPECT_EQ(oligo.SequenceToNumeric("TTTT"), 255);
    EXPECT_EQ(oligo.SequenceToNumeric("ANGT"),
              oligo.SequenceToNumeric("AGGT"));  // N takes G's digit
    EXPECT_EQ(oligo.SequenceToNumeric("CN"), 4); // last letter unknown: digit 0
    EXPECT_EQ(oligo.SequenceToNumeric(""), 0);
}

// SetNumeric writes the given number of letters, first letter most significant, so (27, 4) gives
// ACGT. Five letters cover 4^5 = 1024 codes, which the loop round-trips in steps of 7.
TEST(OligoclassTest, SetNumericInvertsTheCode) {
    BareOligo oligo;
    oligo.SetNumeric(27, 4);
    EXPECT_EQ(oligo.Sequence(), "ACGT");
    oligo.SetNumeric(0, 3);
    EXPECT_EQ(oligo.Sequence(), "AAA");
    for (std::int32_t value = 0; value < 1024; value += 7) {
        oligo.SetNumeric(value, 5);
        ASSERT_EQ(oligo.GetNumeric(), value) << oligo.Sequence();
    }
    const std::string before = oligo.Sequence();
    oligo.SetNumeric(5, 16); // out of range: only the length changes
    EXPECT_EQ(oligo.Sequence(), before);
    EXPECT_EQ(oligo.Len(), 16);
}

// The result is 2 when some word of the given length occurs twice. In ACAC, AC starts at 0 and 2,
// but neither ACA nor CAC repeats. In ACGT no single letter repeats.
TEST(OligoclassTest, SearchRepeatsReportsWhetherAWordOccursTwice) {
    BareOligo oligo;
    oligo.SetOligonucleotide("ACAC");
    EXPECT_EQ(oligo.SearchRepeats(2), 2);
    EXPECT_EQ(oligo.SearchRepeats(3), 0);
    oligo.SetOligonucleotide("ACGT");
    EXPECT_EQ(oligo.SearchRepeats(2), 0);
    EXPECT_EQ(oligo.SearchRepeats(1), 0);
    EXPECT_EQ(oligo.SearchRepeats(0), 0); // word lengths outside 1..length find nothing
    EXPECT_EQ(oligo.SearchRepeats(5), 0);
}

// A 255-base or longer sequence throws UsageError and leaves the stored sequence untouched.
TEST(OligoclassTest, LengthIsLimitedTo254Bases) {
    BareOligo oligo;
    oligo.SetOligonucleotide(std::string(254, 'A'));
    EXPECT_EQ(oligo.Len(), 254);
    EXPECT_EQ(oligo.GetATContent(), 254);
    EXPECT_THROW(oligo.SetOligonucleotide(std::string(255, 'A')), UsageError);
    EXPECT_THROW(oligo.SetOligonucleotide(std::string(256, 'A')), UsageError);
    EXPECT_EQ(oligo.Len(), 254); // the rejected sequence left the old one in place
}

// Defaults are 0.115 M sodium and 0.001 strand concentration. Values set before a new sequence
// survive SetOligonucleotide.
TEST(OligoclassTest, SolutionConditionsPersistAcrossSequences) {
    BareOligo oligo;
    EXPECT_DOUBLE_EQ(oligo.Na(), 0.115);
    EXPECT_DOUBLE_EQ(oligo.Conc(), 0.001);
    oligo.SetNa(0.5);
    oligo.SetConc(2e-6);
    oligo.SetOligonucleotide("ACGT");
    EXPECT_DOUBLE_EQ(oligo.Na(), 0.5);
    EXPECT_DOUBLE_EQ(oligo.Conc(), 2e-6);
}

} // namespace
} // namespace quintrel
