// Tests of thermo/OligoEmpirical.
#include "thermo/OligoEmpirical.hpp"

#include <gtest/gtest.h>

namespace quintrel {
namespace {

struct EmpiricalCase {
    const char *sequence;
    double na;
    double tm; // 81.5 + 7.2092804 ln Na + 41 xGC - 500 / length
};

void PrintTo(const EmpiricalCase &c, std::ostream *os) {
    *os << c.sequence;
}

class OligoEmpiricalTest : public ::testing::TestWithParam<EmpiricalCase> {};

TEST_P(OligoEmpiricalTest, MeltingTemperatureFromCompositionLengthAndSodium) {
    const EmpiricalCase &c = GetParam();
    TOligoEmpirical model;
    model.SetNa(c.na);
    model.SetOligonucleotide(c.sequence);
    EXPECT_NEAR(model.GetTm(), c.tm, 1e-9);
    EXPECT_EQ(model.Tm(), model.GetTm()); // kept, and the same on a second call
    EXPECT_EQ(model.GetEnthalpy(), 0.0);
    EXPECT_EQ(model.GetGibbs(), 0.0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, OligoEmpiricalTest,
    ::testing::Values(EmpiricalCase{"GGGGCCCCAA", 0.115, 48.707601451577005},
                      EmpiricalCase{"ACGTTGCAAGGCTTAC", 1.0, 70.75},
                      EmpiricalCase{"ACGTTGCAAGGCTTAC", 0.05, 49.152926036619775},
                      EmpiricalCase{"acgtNNNN", 1.0, 81.5 - 62.5})); // no base counts as G or C

} // namespace
} // namespace quintrel
