// Tests of cli/SorvelParam.
#include "cli/SorvelParam.hpp"

#include <gtest/gtest.h>

#include <sstream>

namespace quintrel {
namespace {

using globalparam::TParameterList;
using globalparam::TStatus;

// One row of the table-driven SetParams test: the command line to split, the exact echo text
// expected, the expected `correct` flag, and the two record fields the cases set.
struct ParamsCase {
    const char *name;
    const char *commandLine;
    const char *echo;
    bool correct;
    TGlobalInfo format;
    const char *probeFile;
};

// GoogleTest calls this overload to print a parameter in failure messages, so a failing case shows
// only its name and not every field.
void PrintTo(const ParamsCase &c, std::ostream *os) {
    *os << c.name;
}

class SetParamsTest : public ::testing::TestWithParam<ParamsCase> {};

TEST_P(SetParamsTest, EchoesPairsAndFillsTheRecord) {
    const ParamsCase &c = GetParam();
    TParameterList list;
    TTableparameters params;
    // Defaults fill the slot table and the record before parsing, so fields that no case sets
    // still compare equal: SitesGlobal stays matchonly and ProbeFile stays empty.
    SetParameterDefaults(list, params);
    // It starts false, so the cases that expect true show that SetParams itself sets the flag.
    bool correct = false;
    std::ostringstream echo;
    // Tokens are read as name/value pairs. The cases pin down several rules: names match in any
    // letter case; an unrecognised SITESGLOBAL value leaves the earlier one in place; a later pair
    // overrides an earlier one; only five pairs are read; a name without a value uses the next
    // token as its value, which shifts every later pair.
    SetParams(GetDataFromLine(c.commandLine, " ", false), list, correct, params, echo);
    EXPECT_EQ(echo.str(), c.echo);
    EXPECT_EQ(correct, c.correct);
    EXPECT_EQ(params.SitesGlobal, c.format);
    EXPECT_EQ(params.ProbeFile, c.probeFile);
}

// The lambda turns each case's name into the test name, so a failure reads as, for example,
// Cases/SetParamsTest.sixth_pair_ignored.
INSTANTIATE_TEST_SUITE_P(
    Cases, SetParamsTest,
    ::testing::Values(
        ParamsCase{"any_letter_case", "-probefile p.txt -SitesGlobal bases",
                   "-probefile p.txt ... OK\n-SitesGlobal bases ... OK\n", true,
                   TGlobalInfo::totalbases, "p.txt"},
        ParamsCase{"sites_value", "-SITESGLOBAL Sites", "-SITESGLOBAL Sites ... OK\n", true,
                   TGlobalInfo::totalsites, ""},
        ParamsCase{"unknown_value_ignored", "-SITESGLOBAL sites -SITESGLOBAL all",
                   "-SITESGLOBAL sites ... OK\n-SITESGLOBAL all ... OK\n", true,
                   TGlobalInfo::totalsites, ""},
        ParamsCase{"later_value_wins", "-PROBEFILE a -PROBEFILE b",
                   "-PROBEFILE a ... OK\n-PROBEFILE b ... OK\n", true, TGlobalInfo::matchonly, "b"},
        ParamsCase{"sixth_pair_ignored",
                   "-PROBEFILE 1 -PROBEFILE 2 -PROBEFILE 3 -PROBEFILE 4 -PROBEFILE 5 -PROBEFILE 6",
                   "-PROBEFILE 1 ... OK\n-PROBEFILE 2 ... OK\n-PROBEFILE 3 ... OK\n"
                   "-PROBEFILE 4 ... OK\n-PROBEFILE 5 ... OK\n",
                   true, TGlobalInfo::matchonly, "5"},
        ParamsCase{"missing_value_shifts_pairs", "-PROBEFILE -TARGETLIST t.txt",
                   "-PROBEFILE -TARGETLIST ... OK\nt.txt...error\n", false, TGlobalInfo::matchonly,
                   "-TARGETLIST"},
        ParamsCase{"unknown_name_skips_its_value", "--PROBEFILE p.txt PROBEFILE q.txt",
                   "--PROBEFILE...error\nPROBEFILE...error\n", false, TGlobalInfo::matchonly, ""},
        ParamsCase{"lone_dash_is_a_spare_slot", "- x", "- x ... OK\n", true, TGlobalInfo::matchonly,
                   ""},
        ParamsCase{"last_name_without_value", "-PROBEFILE p.txt -SITESGLOBAL",
                   "-PROBEFILE p.txt ... OK\n-SITESGLOBAL...error\n", false, TGlobalInfo::matchonly,
                   "p.txt"}),
    [](const auto &info) { return std::string(info.param.name); });

// CheckParam returns the 1-based slot of a name in any letter case. It returns -1 when the leading
// dash is missing or extra letters follow. A lone "-" maps to slot 6, after the five real names.
TEST(ParameterTable, DefaultsAndSlots) {
    TParameterList list;
    TTableparameters params;
    SetParameterDefaults(list, params);
    EXPECT_EQ(params.GlobalFile, "global.tmp");
    EXPECT_EQ(params.SitesGlobal, TGlobalInfo::matchonly);
    // Slots 1 to 4 start as absent and slot 5 (SITESGLOBAL) starts as default, because it already
    // has the matchonly value.
    for (int slot = 1; slot <= 4; ++slot)
        EXPECT_EQ(list[slot].Status, TStatus::tsAbscent) << slot;
    EXPECT_EQ(list[5].Status, TStatus::tsDefault);
    EXPECT_EQ(CheckParam("-kefdatafile", list), 1);
    EXPECT_EQ(CheckParam("-GlobalFile", list), 4);
    EXPECT_EQ(CheckParam("-SITESGLOBAL", list), 5);
    EXPECT_EQ(CheckParam("-", list), 6);
    EXPECT_EQ(CheckParam("KEFDATAFILE", list), -1);
    EXPECT_EQ(CheckParam("-KEFDATAFILEX", list), -1);
}

TEST(ParameterTable, GivenNamesAreMarked) {
    TParameterList list;
    TTableparameters params;
    SetParameterDefaults(list, params);
    bool correct = false;
    std::ostringstream echo;
    // Slots 3 and 4 are marked given and slot 1 is left absent, so the status records only the
    // names that actually appeared.
    SetParams({"-GLOBALFILE", "t.csv", "-TARGETLIST", "l.txt"}, list, correct, params, echo);
    EXPECT_EQ(list[1].Status, TStatus::tsAbscent);
    EXPECT_EQ(list[3].Status, TStatus::tsGiven);
    EXPECT_EQ(list[4].Status, TStatus::tsGiven);
    EXPECT_EQ(params.GlobalFile, "t.csv");
    EXPECT_EQ(params.DNAListFileName, "l.txt");
}

// The text joins argv[1] onwards with a blank after each argument and adds no quoting. "my
// file.txt" therefore comes back as two words, and a lone program name gives an empty string.
TEST(CommandLineText, EveryArgumentFollowedByABlank) {
    const char *none[] = {"sorvel"};
    EXPECT_EQ(GetCommandLine(1, none), "");
    const char *args[] = {"sorvel", "-KEFDATAFILE", "my file.txt"};
    EXPECT_EQ(GetCommandLine(3, args), "-KEFDATAFILE my file.txt ");
}

} // namespace
} // namespace quintrel
