// Tests of engine/SiteTables: row layouts and forward-strand spans.
#include "engine/SiteTables.hpp"

#include <gtest/gtest.h>

namespace quintrel {
namespace {

TEST(SiteTablesTest, RowsOfNamedAndUnnamedProbes) {
    TSiteRow row{"g/a b.fa.gz", "chr1", 3,      "EUB338",     "ACGTACGT", '-', 11, 18, 1,
                 "ACGTACTT",    -0.004, 41.238, std::nullopt, 0.0};
    // The free energy has the digits of the results file ("%5.2f" there), without its padding.
    EXPECT_EQ(SitesTableLine(row),
              "g/a b.fa.gz\tchr1\t3\tEUB338\tACGTACGT\t-\t11\t18\t1\tACGTACTT\t-0.00\t41.24");
    EXPECT_EQ(BedLine(row), "chr1\t10\t18\tEUB338\t1\t-");
    row.ProbeName.clear();
    EXPECT_EQ(SitesTableLine(row).substr(0, 24), "g/a b.fa.gz\tchr1\t3\t\tACGT");
    EXPECT_EQ(BedLine(row), "chr1\t10\t18\t3\t1\t-");
    EXPECT_EQ(SitesTableHeader().rfind("target_file\t", 0), 0u);
}

TEST(SiteTablesTest, ForwardSpanOfBothStrands) {
    // A 100-base record, a 20-base probe: complementary position 1 is the
    // record's last 20 bases.
    const struct {
        TStrand strand;
        std::int64_t position, start, end;
    } cases[] = {{TStrand::tsDirect, 1, 1, 20},
                 {TStrand::tsDirect, 81, 81, 100},
                 {TStrand::tsComplementary, 1, 81, 100},
                 {TStrand::tsComplementary, 81, 1, 20}};
    for (const auto &c : cases) {
        std::int64_t start = 0, end = 0;
        ForwardSpan(c.strand, c.position, 20, 100, start, end);
        EXPECT_EQ(start, c.start) << c.position;
        EXPECT_EQ(end, c.end) << c.position;
    }
}

} // namespace
} // namespace quintrel
