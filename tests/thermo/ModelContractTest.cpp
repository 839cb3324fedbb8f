// Behaviour every oligo model shares, checked on all four.
#include "ThermoTestFiles.hpp"
#include "text/Errors.hpp"
#include "thermo/OligoDoublet.hpp"
#include "thermo/OligoEmpirical.hpp"
#include "thermo/OligoMismatch.hpp"
#include "thermo/OligoSinglet.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace quintrel {
namespace {

// Only declared here; each model type below has its own specialisation, so a type added to Models
// without one fails to link.
template <typename Model> std::unique_ptr<Model> MakeModel();

template <> std::unique_ptr<TOligoEmpirical> MakeModel() {
    return std::make_unique<TOligoEmpirical>();
}
// Eight values, one per line, in a scratch file; the singlet reader needs exactly eight.
template <> std::unique_ptr<TOligoSinglet> MakeModel() {
    // Corrections of a plausible size (cal/mol); the values only need to be non-zero.
    return std::make_unique<TOligoSinglet>(
        testing::WriteScratchFile("singlet.txt", "-120\n-80\n40\n-150\n60\n-30\n20\n-10\n"));
}
template <> std::unique_ptr<TOligoDoublet> MakeModel() {
    return std::make_unique<TOligoDoublet>(FindDataFile(DoubletEnergyFile));
}
template <> std::unique_ptr<TOligoMismatch> MakeModel() {
    return std::make_unique<TOligoMismatch>(FindDataFile(MismatchEnergyFile),
                                            FindDataFile(MismatchInitFile));
}

struct Values {
    double h, s, g, tm;
};

// Sets the sequence first, then reads the four results with Tm last, so every getter sees the same
// sequence.
Values Evaluate(TOligoclass &model, const std::string &sequence) {
    model.SetOligonucleotide(sequence);
    return {model.GetEnthalpy(), model.GetEntropy(), model.GetGibbs(), model.GetTm()};
}

template <typename Model> class ModelContractTest : public ::testing::Test {};

using Models = ::testing::Types<TOligoEmpirical, TOligoSinglet, TOligoDoublet, TOligoMismatch>;
// Each TYPED_TEST below runs once for each of the four types in Models.
TYPED_TEST_SUITE(ModelContractTest, Models);

// A GC-rich sequence and a two-base one are set before the one compared. EXPECT_EQ on doubles
// requires bit-for-bit agreement with a new instance, so no state from earlier sequences may
// survive SetOligonucleotide. The last line checks that a repeated GetTm returns the same value.
TYPED_TEST(ModelContractTest, ReusedInstanceGivesTheValuesOfAFreshOne) {
    auto reused = MakeModel<TypeParam>();
    Evaluate(*reused, "GGGCCCGCGTTAGC");
    Evaluate(*reused, "AT");
    const Values again = Evaluate(*reused, "ACGTTGCAAGGCTTAC");
    const Values fresh = Evaluate(*MakeModel<TypeParam>(), "ACGTTGCAAGGCTTAC");
    EXPECT_EQ(again.h, fresh.h);
    EXPECT_EQ(again.s, fresh.s);
    EXPECT_EQ(again.g, fresh.g);
    EXPECT_EQ(again.tm, fresh.tm);
    EXPECT_EQ(reused->GetTm(), fresh.tm); // asking twice changes nothing
}

// Both sequences have 16 bases, so only the base composition differs between them. The GC-rich one
// must melt more than 10 degrees higher.
TYPED_TEST(ModelContractTest, GcRichDuplexMeltsHigher) {
    auto model = MakeModel<TypeParam>();
    const double atRich = Evaluate(*model, "ATTATAATTTAGCAAT").tm;
    const double gcRich = Evaluate(*model, "GCCGCGGCTTAGCGGC").tm;
    EXPECT_TRUE(std::isfinite(atRich));
    EXPECT_GT(gcRich, atRich + 10.0);
}

// An empty sequence, zero or negative Na+ and a zero strand concentration must each throw
// UsageError. Na+ is reset to 0.115 before the concentration check, so only one value is wrong at
// a time.
TYPED_TEST(ModelContractTest, MeltingTemperatureNeedsBasesAndPositiveConcentrations) {
    auto model = MakeModel<TypeParam>();
    model->SetOligonucleotide("");
    EXPECT_THROW(model->GetTm(), UsageError);
    model->SetOligonucleotide("ACGTTGCA");
    model->SetNa(0.0);
    EXPECT_THROW(model->GetTm(), UsageError);
    model->SetNa(-0.1);
    EXPECT_THROW(model->GetTm(), UsageError);
    model->SetNa(0.115);
    model->SetConc(0.0);
    if constexpr (std::is_same_v<TypeParam, TOligoEmpirical>)
        EXPECT_TRUE(std::isfinite(model->GetTm())); // the empirical formula has no strand term
    else
        EXPECT_THROW(model->GetTm(), UsageError);
}

// 254 bases must be accepted and 255 refused. The index picks letters from the eight-letter string
// to mix the bases: i=0 gives 0 ('A'), i=1 gives 7 ('T'), i=2 gives 14%8=6 ('A').
TYPED_TEST(ModelContractTest, AcceptsUpTo254Bases) {
    auto model = MakeModel<TypeParam>();
    std::string longest;
    for (int i = 0; i < 254; ++i)
        longest += "ACGGTCAT"[(i * 7 + i / 3) % 8];
    const Values values = Evaluate(*model, longest);
    EXPECT_TRUE(std::isfinite(values.tm));
    EXPECT_EQ(model->Len(), 254);
    EXPECT_THROW(model->SetOligonucleotide(longest + "A"), UsageError);
}

} // namespace
} // namespace quintrel
