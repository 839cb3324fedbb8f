#include "engine/KefHyb2.hpp"

#include <gtest/gtest.h>

namespace quintrel {
namespace {

struct CompareCase {
    const char *probe;
    const char *site;
    int mismatches;
};

class CompareTest : public ::testing::TestWithParam<CompareCase> {};

TEST_P(CompareTest, CountsUnpairedProbePositions) {
    const CompareCase &c = GetParam();
    EXPECT_EQ(Compare(c.probe, c.site), c.mismatches) << c.probe << " vs " << c.site;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CompareTest,
    ::testing::Values(
        CompareCase{"ACGT", "ACGT", 0}, CompareCase{"AAAA", "TTTT", 0},
        CompareCase{"AAAA", "TTGT", 1}, CompareCase{"AXA", "TTT", 3},
        CompareCase{"AAA", "TTTX", 3}, // X beyond the faced part still counts
        CompareCase{"", "", 0}, CompareCase{"acgt", "ACGT", 4},
        CompareCase{"ACGN", "NCGT", 1},   // ambiguity letters never pair
        CompareCase{"AAAA", "TTTTGG", 0}, // characters past the probe length play no part
        CompareCase{"AACC", "GG", 2},     // a short site: unfaced positions are mismatches
        CompareCase{"AAAA", "", 4}));

} // namespace
} // namespace quintrel
