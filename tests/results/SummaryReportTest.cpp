// Tests of results/SummaryReport.
#include "results/SummaryReport.hpp"

#include <gtest/gtest.h>

#include <sstream>

namespace quintrel {
namespace {

// Pins down the exact text of the results summary: the fixed-width line from FormatSummaryLine,
// the rounding of RoundedAverage and the whole report MakeReport writes. Each check compares a
// complete string, so any change to a width, a decimal count or a separator fails here.
TEST(FormatSummaryLine, FixedColumnsThatWidenForLongTitles) {
    // Only the first four fields are printed: two integers, then two values with two decimals, so
    // -21.456 shows as -21.46 and -8.004 as -8.00.
    const TSiteDesc desc{1, 3, -21.456, -8.004, 0, 0};
    EXPECT_EQ(FormatSummaryLine(">two", 2001, 4, desc, 9),
              "        >two       2001        4      1     3     -21.46   -8.00         9");
    // 15 characters: printed whole, the rest of the line three columns further right.
    EXPECT_EQ(FormatSummaryLine(">one_long_targe", 1000, 0, TSiteDesc{}, 0),
              ">one_long_targe       1000        0      0     0       0.00    0.00         0");
    EXPECT_EQ(FormatSummaryLine("Average:", 123456789, 1234567,
                                TSiteDesc{12, 1234, -150, 1.5, 0, 0}, 123456789),
              "    Average:  123456789  1234567     12  1234    -150.00    1.50 123456789");
}

// 2.5 gives 2, 3.5 gives 4 and -2.5 gives -2, while 2/3 rounds up to 1 and 1/3 down to 0.
TEST(RoundedAverage, TiesGoToTheEvenInteger) {
    EXPECT_EQ(RoundedAverage(5, 2), 2);
    EXPECT_EQ(RoundedAverage(7, 2), 4);
    EXPECT_EQ(RoundedAverage(-5, 2), -2);
    EXPECT_EQ(RoundedAverage(2, 3), 1);
    EXPECT_EQ(RoundedAverage(1, 3), 0);
    // A zero divisor yields 0, whatever the numerator.
    EXPECT_EQ(RoundedAverage(0, 0), 0);
    EXPECT_EQ(RoundedAverage(5, 0), 0);
}

const char *const kHeads =
    "\n"
    "                                    Results summary:\n"
    "-------------------------------------------------------------------------------\n"
    "                                     Mismatches    Free energy\n"
    "                                                    [Kcal/mol]\n"
    "    Sequence     Length    Probes     Min  Max     Min      Max       Sites\n"
    "-------------------------------------------------------------------------------\n";

TEST(MakeReport, PrintsHeadsLinesAverageAndCount) {
    TTableparameters params;
    params.ProbeFile = "probes.txt";
    std::ostringstream out;
    // The counts after the TSiteDesc are the sequence total, then length, probes and sites, as the
    // Average and Total lines show.
    MakeReport(out, params, TSiteDesc{0, 2, -30.5, -2.25, 0, 0}, 2, 1500, 3, 4,
               {"line one", "line two"});
    EXPECT_EQ(
        out.str(),
        std::string("Probe set = probes.txt\n") + kHeads +
            "line one\nline two\n"
            "-------------------------------------------------------------------------------\n"
            "    Average:       1500        3      0     2     -30.50   -2.25         4\n"
            " \n"
            "Total number of sequences analyzed = 2\n");
}

TEST(MakeReport, ProbeFileNoneAndNoTargets) {
    TTableparameters params;
    params.ProbeFile = "none";
    std::ostringstream out;
    // A probe file named "none" drops the "Probe set =" line; with no lines the separator follows
    // the headings directly.
    MakeReport(out, params, TSiteDesc{}, 0, 0, 0, 0, {});
    EXPECT_EQ(
        out.str(),
        std::string(kHeads) +
            "-------------------------------------------------------------------------------\n"
            "    Average:          0        0      0     0       0.00    0.00         0\n"
            " \n"
            "Total number of sequences analyzed = 0\n");
}

} // namespace
} // namespace quintrel
