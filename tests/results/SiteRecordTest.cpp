// Tests of results/SiteRecord.
#include "results/SiteRecord.hpp"

#include "text/Errors.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace quintrel {
namespace {

TSiteDesc Parse(std::string_view line, bool newFormat) {
    return ParseSite(GetDataFromLine(line, "\\", false), newFormat);
}

void ExpectDesc(const TSiteDesc &d, int minMis, int maxMis, double gMin, double gMax, int ocurr,
                int acum) {
    EXPECT_EQ(d.MinMis, minMis);
    EXPECT_EQ(d.MaxMis, maxMis);
    EXPECT_DOUBLE_EQ(d.GMin, gMin);
    EXPECT_DOUBLE_EQ(d.GMax, gMax);
    EXPECT_EQ(d.Ocurr, ocurr);
    EXPECT_EQ(d.AcumMatches, acum);
}

// Three sites: exact (0 mismatches), one mismatch, and a site with an "X";
// energies -8, -12 and -10. Only the layout differs between the two lines.
TEST(ParseSite, ReadsTheSiteFieldsOfEachLayout) {
    const TSiteDesc compressed =
        Parse("3\\0\\AACG\\5d\\CGTT\\-8.00\\9c\\CGTA\\-12.00\\40d\\CXTT\\-10.00\\", true);
    ExpectDesc(compressed, 0, 4, -12, -8, 3, 4 + 3 + 0);
    const TSiteDesc detailed = Parse("3\\0\\AACG\\5d\\CGTT\\-8.00\\0\\AACG\\9c\\CGTA\\-12.00\\"
                                     "0\\AACG\\40d\\CXTT\\-10.00\\",
                                     false);
    ExpectDesc(detailed, 0, 4, -12, -8, 3, 7);
}

TEST(ParseSite, SentinelLines) {
    // An "X" probe faces itself: every position a mismatch, no paired base.
    ExpectDesc(Parse("1\\7\\XACGT\\-1\\XACGT\\-150\\", true), 5, 5, -150, -150, 1, 0);
    // An "E" probe faces itself read backwards: in EACGTA the inner four
    // bases pair (A-T, C-G, G-C, T-A), the two ends do not.
    ExpectDesc(Parse("1\\8\\EACGTA\\-1\\EACGTA\\0\\", false), 2, 2, 0, 0, 1, 4);
}

TEST(ParseSite, SitesLongerOrShorterThanTheProbe) {
    // Extra site bases add to the matches; a short site leaves probe bases unfaced.
    ExpectDesc(Parse("1\\0\\AAAA\\1d\\TTTTGG\\-5\\", true), 0, 0, -5, -5, 1, 6);
    ExpectDesc(Parse("1\\0\\AAAA\\1d\\TT\\ -0.50\\", true), 2, 2, -0.5, -0.5, 1, 0);
    // A site with an "X" counts every probe position as a mismatch.
    ExpectDesc(Parse("1\\0\\AAAA\\1d\\TTXTTT\\-1\\", true), 4, 4, -1, -1, 1, 2);
}

TEST(ParseSite, ZeroCountGivesTheEmptyRecord) {
    ExpectDesc(Parse("0\\3\\ACGT\\", true), 0, 0, 0, 0, 0, 0);
    EXPECT_EQ(SiteFieldsNeeded(0, false), 3u);
    EXPECT_EQ(SiteFieldsNeeded(3, false), 16u);
    EXPECT_EQ(SiteFieldsNeeded(3, true), 12u);
}

struct BadLine {
    const char *name;
    const char *line;
    bool newFormat;
    const char *reason;
};

void PrintTo(const BadLine &c, std::ostream *os) {
    *os << c.name;
}

class ParseSiteRejects : public ::testing::TestWithParam<BadLine> {};

TEST_P(ParseSiteRejects, WithAReason) {
    const BadLine &c = GetParam();
    try {
        Parse(c.line, c.newFormat);
        FAIL() << "accepted " << c.line;
    } catch (const InputError &e) {
        EXPECT_EQ(e.Reason(), c.reason);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ParseSiteRejects,
    ::testing::Values(BadLine{"count_text", "two\\0\\AC\\1d\\GT\\-1\\", true,
                              "site count \"two\" is not a decimal integer"},
                      BadLine{"count_negative", "-1\\0\\AC\\", true, "site count -1 is negative"},
                      BadLine{"too_few_compressed", "2\\0\\AC\\1d\\GT\\-1\\", true,
                              "site line with 2 sites needs 9 fields, found 6"},
                      // Read as the detailed layout a two-site compressed line falls short.
                      BadLine{"too_few_detailed", "2\\0\\AC\\1d\\GT\\-1\\2d\\GT\\-2\\", false,
                              "site line with 2 sites needs 11 fields, found 9"},
                      BadLine{"missing_probe", "0\\0\\", true,
                              "site line with 0 sites needs 3 fields, found 2"},
                      BadLine{"energy_comma", "1\\0\\AC\\1d\\GT\\-1,5\\", true,
                              "free energy \"-1,5\" of site 1 is not a number"},
                      BadLine{"energy_nan", "1\\0\\AC\\1d\\GT\\nan\\", true,
                              "free energy \"nan\" of site 1 is not a number"},
                      BadLine{"energy_exponent", "1\\0\\AC\\1d\\GT\\-1e3\\", true,
                              "free energy \"-1e3\" of site 1 is not a number"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(GetMinMax, WidensStrictlyAndKeepsCounts) {
    TSiteDesc running{2, 3, -10, -5, 7, 40};
    GetMinMax(TSiteDesc{1, 3, -12, -5, 1, 1}, running);
    EXPECT_EQ(running.MinMis, 1);
    EXPECT_EQ(running.MaxMis, 3);
    EXPECT_EQ(running.GMin, -12);
    EXPECT_EQ(running.GMax, -5);
    EXPECT_EQ(running.Ocurr, 7);
    EXPECT_EQ(running.AcumMatches, 40);
    GetMinMax(TSiteDesc{4, 9, -1, 2, 0, 0}, running);
    EXPECT_EQ(running.MinMis, 1);
    EXPECT_EQ(running.MaxMis, 9);
    EXPECT_EQ(running.GMin, -12);
    EXPECT_EQ(running.GMax, 2);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    GetMinMax(TSiteDesc{1, 1, nan, nan, 0, 0}, running);
    EXPECT_EQ(running.GMin, -12);
    EXPECT_EQ(running.GMax, 2);
}

} // namespace
} // namespace quintrel
