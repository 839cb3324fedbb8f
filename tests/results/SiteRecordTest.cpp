// Tests of results/SiteRecord.
#include "results/SiteRecord.hpp"

#include "text/Errors.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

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

TEST(ParseSite, SiteWithAnXMissesEverywhere) {
    ExpectDesc(Parse("1\\0\\AAAA\\1d\\TTXT\\-1\\", true), 4, 4, -1, -1, 1, 0);
    ExpectDesc(Parse("1\\0\\AAAA\\1d\\TTTT\\ -0.50\\", true), 0, 0, -0.5, -0.5, 1, 4);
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
                              "free energy \"-1e3\" of site 1 is not a number"},
                      // Positions: a number and the strand letter, or a sentinel's -1.
                      BadLine{"position_letter", "1\\0\\AC\\48361x\\GT\\-1\\", true,
                              "position \"48361x\" of site 1 is not a number followed by \"d\" "
                              "or \"c\""},
                      BadLine{"position_text", "2\\0\\AC\\1d\\GT\\-1\\abcx\\GT\\-1\\", true,
                              "position \"abcx\" of site 2 is not a number followed by \"d\" "
                              "or \"c\""},
                      BadLine{"position_without_strand", "1\\0\\AC\\1\\GT\\-1\\", false,
                              "position \"1\" of site 1 is not a number followed by \"d\" or "
                              "\"c\""},
                      BadLine{"position_strand_only", "1\\0\\AC\\d\\GT\\-1\\", true,
                              "position \"d\" of site 1 is not a number followed by \"d\" or "
                              "\"c\""},
                      BadLine{"position_negative", "1\\0\\AC\\-5d\\GT\\-1\\", true,
                              "position \"-5d\" of site 1 is not a number followed by \"d\" or "
                              "\"c\""},
                      // A site of another length than its probe: a cut or foreign line.
                      BadLine{"site_shorter",
                              "1\\0\\AAGTTGATGCAGATCAATTA\\48361d\\"
                              "TAATTGATCTGCATCAAC\\-23.31\\",
                              true, "the length of site 1 (18) differs from its probe's (20)"},
                      BadLine{"site_longer", "2\\0\\AC\\1d\\GT\\-1\\2c\\GTT\\-1\\", true,
                              "the length of site 2 (3) differs from its probe's (2)"}),
    [](const auto &info) { return std::string(info.param.name); });

// The one-pass reader must give what splitting and ParseSite give, bit for
// bit, on every line it takes, and must leave to them every line whose
// fields the split would trim, drop or read in a longer form.
struct FastCase {
    const char *name;
    const char *line;
    bool newFormat;
    bool taken; // read in one pass
};

void PrintTo(const FastCase &c, std::ostream *os) {
    *os << c.name;
}

class ParseSiteLineTest : public ::testing::TestWithParam<FastCase> {};

TEST_P(ParseSiteLineTest, AgreesWithTheSplitOrDeclines) {
    const FastCase &c = GetParam();
    TSiteDesc fast{9, 9, 9, 9, 9, 9};
    std::int32_t index = -7;
    std::string_view probe;
    const bool taken = ParseSiteLine(c.line, c.newFormat, fast, index, probe);
    ASSERT_EQ(taken, c.taken);
    if (!taken)
        return;
    const TArrayData fields = GetDataFromLine(c.line, "\\", false);
    const TSiteDesc slow = ParseSite(fields, c.newFormat);
    EXPECT_EQ(fast.MinMis, slow.MinMis);
    EXPECT_EQ(fast.MaxMis, slow.MaxMis);
    // Bit for bit: "-0.00" and "0.00" differ in print.
    EXPECT_EQ(std::signbit(fast.GMin), std::signbit(slow.GMin));
    EXPECT_EQ(std::signbit(fast.GMax), std::signbit(slow.GMax));
    EXPECT_EQ(fast.GMin, slow.GMin);
    EXPECT_EQ(fast.GMax, slow.GMax);
    EXPECT_EQ(fast.Ocurr, slow.Ocurr);
    EXPECT_EQ(fast.AcumMatches, slow.AcumMatches);
    EXPECT_EQ(index, std::stoi(fields[1]));
    EXPECT_EQ(probe, fields[2]);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, ParseSiteLineTest,
    ::testing::Values(
        FastCase{"compressed",
                 "3\\12\\ACGTACGTACGTACGTACGTAC\\5c\\GTACGTACGTACGTACGTACGT\\-8.10\\"
                 "9d\\GTACGTACGTACGTACGTTCGT\\-12.35\\7c\\GTACGTACGXACGTACGTACGT\\-1.05\\",
                 true, true},
        FastCase{"detailed",
                 "2\\4\\AACCGGTT\\5c\\AACCGGTT\\-3.50\\4\\AACCGGTT\\8d\\ATCCGGTT\\-9.25", false,
                 true},
        FastCase{"no_sites", "0\\3\\ACGT", true, true},
        FastCase{
            "long_line_of_sites",
            "5\\1\\ACGTTGCAACGTTGCAACGTTGCAACGTTGCAAC\\1d\\GTTGCAACGTTGCAACGTTGCAACGTTGCAACGT\\-1."
            "01\\"
            "2c\\GTTGCAACGTTGCAACGTTGCAACGTTGCAACGT\\-21."
            "30\\3d\\GTTGCAACGTTGCAACGTTGCAACGTTGCAACGA\\-1."
            "01\\4c\\GTTGCAACGTTGCAACGTTGCAACGTTGCAATTT\\-99."
            "99\\5d\\GTTGCAACGTTGCAACGTTGCAACGTTGCAACGX\\0.00\\",
            true, true},
        FastCase{
            "probe_past_the_partner_table", // 70 bases: the general count
            "1\\0\\AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA\\1c\\"
            "TTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTG\\-2.00\\",
            true, true},
        FastCase{"negative_zero_first", "2\\0\\AC\\1c\\GT\\-0.00\\2c\\GT\\0.00\\", true, true},
        FastCase{"zero_first", "2\\0\\AC\\1c\\GT\\0.00\\2c\\GT\\-0.00\\", true, true},
        FastCase{"integer_energies", "2\\0\\AC\\1c\\GT\\-150\\2c\\GT\\7\\", true, true},
        FastCase{"extra_fields_after_the_last_site", "1\\0\\AC\\1c\\GT\\-1.00\\\\ x\\\r", true,
                 true},
        // Numbers at the widths where the packed reading hands over to the
        // digit loop; the tail keeps 16 bytes readable after each field.
        FastCase{"energies_of_seven_and_eight_digits",
                 "3\\0\\AC\\1c\\GT\\-12345.78\\2c\\GT\\-123456.78\\3c\\GT\\0.05\\"
                 "tail to keep sixteen bytes",
                 true, true},
        FastCase{"integer_energies_of_eight_and_nine_digits",
                 "3\\0\\AC\\1c\\GT\\-12345678\\2c\\GT\\99999999\\3c\\GT\\-100000000\\"
                 "tail to keep sixteen bytes",
                 true, true},
        FastCase{"index_of_nine_digits", "1\\123456789\\AC\\1c\\GT\\-1.00\\", true, true},
        FastCase{"negative_index", "1\\-5\\AC\\1c\\GT\\-1.00\\", true, true},
        // Declined: the split would shift, trim or read these differently.
        FastCase{"empty_field", "1\\0\\AC\\\\1c\\GT\\-1.00\\", true, false},
        FastCase{"blank_around_probe", "1\\0\\ AC\\1c\\GT\\-1.00\\", true, false},
        FastCase{"blank_around_site", "1\\0\\AC\\1c\\GT \\-1.00\\", true, false},
        FastCase{"blank_around_count", " 1\\0\\AC\\1c\\GT\\-1.00\\", true, false},
        FastCase{"plus_sign", "1\\+0\\AC\\1c\\GT\\-1.00\\", true, false},
        FastCase{"mixed_decimals", "2\\0\\AC\\1c\\GT\\-1.0\\2c\\GT\\-1.00\\", true, false},
        FastCase{"cr_in_an_energy", "1\\0\\AC\\1c\\GT\\-1.00\r", true, false},
        FastCase{"too_few_fields", "2\\0\\AC\\1c\\GT\\-1.00\\", true, false},
        FastCase{"negative_count", "-1\\0\\AC", true, false},
        FastCase{"point_without_fraction", "1\\0\\AC\\1c\\GT\\-1.\\tail to keep sixteen bytes",
                 true, false},
        FastCase{"index_of_ten_digits", "1\\1234567890\\AC\\1c\\GT\\-1.00\\", true, false},
        FastCase{"empty_line", "", true, false},
        // Declined, and refused the general way.
        FastCase{"position_without_strand", "1\\0\\AC\\1\\GT\\-1.00\\", true, false},
        FastCase{"site_shorter_than_probe", "1\\0\\ACG\\1c\\GT\\-1.00\\", true, false}),
    [](const auto &info) { return std::string(info.param.name); });

// Lines read at the front of a larger text: the length taken includes the
// line end, and a line whose end is not in view is left alone.
TEST(ParseSiteLineAt, TakesOneLineWithItsEnd) {
    const std::string first = "1\\0\\AC\\1c\\GT\\-1.00\\";
    const std::string text = first + "\n2\\1\\GG\\1c\\CC\\-2.00\\1c\\CA\\-3.00\\\n";
    TSiteDesc desc;
    std::int32_t index = 0;
    std::string_view probe;
    EXPECT_EQ(ParseSiteLineAt(text, false, true, desc, index, probe), first.size() + 1);
    EXPECT_EQ(probe, "AC");
    const std::string_view second = std::string_view(text).substr(first.size() + 1);
    EXPECT_EQ(ParseSiteLineAt(second, false, true, desc, index, probe), second.size());
    EXPECT_EQ(index, 1);
    EXPECT_EQ(desc.MinMis, 0);
    EXPECT_EQ(desc.MaxMis, 1);
    EXPECT_EQ(desc.GMin, -3.0);
    // The same line without its "\n": whole only at the end of the file.
    const std::string_view cut = second.substr(0, second.size() - 1);
    EXPECT_EQ(ParseSiteLineAt(cut, false, true, desc, index, probe), 0u);
    EXPECT_EQ(ParseSiteLineAt(cut, true, true, desc, index, probe), cut.size());
    // Fields that the count needs but that lie on the next line.
    EXPECT_EQ(ParseSiteLineAt("1\\0\\AC\n1c\\GT\\-1.00\\", true, true, desc, index, probe), 0u);
}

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
