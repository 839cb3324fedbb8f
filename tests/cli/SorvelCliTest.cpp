// End-to-end runs of the sorvel program on the fixtures in tests/cli/fixtures:
// standard output and the table file compared byte for byte with golden files.
#include "cli/CliRun.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace quintrel {
namespace {

namespace fs = std::filesystem;
using testing::CliResult;
using testing::Golden;
using testing::ReadText;
using testing::WriteText;

// Fixtures are copied into a fresh folder for each run. Golden files are only read from kGolden
// and are never run against directly.
const fs::path kFixtures = fs::path(QUINTREL_TEST_DIR) / "cli" / "fixtures";
const fs::path kGolden = fs::path(QUINTREL_TEST_DIR) / "cli" / "golden";

// A textual change to one fixture file before the run.
struct Edit {
    const char *file;
    // Must occur in the file. Only its first occurrence is replaced, and an empty to deletes it.
    const char *from;
    const char *to;
};

// Owns one scratch folder holding a copy of every fixture file. A test calls Apply to alter the
// copies, then Run one or more times in that folder, and uses File to reach any output.
class SorvelRun {
public:
    explicit SorvelRun(const std::string &tag) : dir_(tag) {
        for (const auto &entry : fs::directory_iterator(kFixtures))
            fs::copy_file(entry.path(), dir_.Path() / entry.path().filename());
    }
    // Edits run in order, each on the text left by the one before. If an edit's from text is
    // missing, ASSERT_NE records a fatal failure and returns from Apply only. Later edits are then
    // skipped, while the calling test keeps running and fails.
    void Apply(const std::vector<Edit> &edits) {
        for (const Edit &e : edits) {
            const fs::path file = dir_.Path() / e.file;
            std::string text = ReadText(file);
            const std::size_t at = text.find(e.from);
            ASSERT_NE(at, std::string::npos) << e.from << " not in " << e.file;
            // The length of the C string from; the to text may be shorter, longer or empty.
            text.replace(at, std::string(e.from).size(), e.to);
            WriteText(file, text);
        }
    }
    CliResult Run(const std::string &args) {
        return testing::RunProgram("sorvel", args, dir_.Path());
    }
    fs::path File(const std::string &name) const { return dir_.Path() / name; }

private:
    testing::ScratchDir dir_;
};

// extra is appended without a separator, so it must begin with a space, as every FormatCase option
// does.
std::string FullArgs(const std::string &kef, const std::string &extra) {
    return "-KEFDATAFILE " + kef + " -PROBEFILE probes.txt -TARGETLIST targets.txt " +
           "-GLOBALFILE table.csv" + extra;
}

// --- Complete runs: both forms of the results file, three cell formats. ---

struct FormatCase {
    const char *name;
    const char *option; // appended to the command line
    const char *table;  // golden table
};

void PrintTo(const FormatCase &c, std::ostream *os) {
    *os << c.name;
}

class CompleteRun : public ::testing::TestWithParam<FormatCase> {};

// The first run reads the compressed form and checks stdout and table.csv against the goldens.
// table.csv is then removed, so the detailed run must write its own table rather than pass on the
// file left behind.
TEST_P(CompleteRun, BothFormsGiveTheGoldenReportAndTable) {
    const FormatCase &c = GetParam();
    SorvelRun run(std::string("complete-") + c.name);
    const CliResult compressed = run.Run(FullArgs("kef-compressed.txt", c.option));
    EXPECT_EQ(compressed.status, 0) << compressed.err;
    EXPECT_EQ(compressed.err, "");
    EXPECT_EQ(compressed.out, Golden(kGolden / (std::string(c.name) + ".out"), compressed.out));
    const std::string table = ReadText(run.File("table.csv"));
    EXPECT_EQ(table, Golden(kGolden / c.table, table));

    fs::remove(run.File("table.csv"));
    const CliResult detailed = run.Run(FullArgs("kef-detailed.txt", c.option));
    EXPECT_EQ(detailed.status, 0) << detailed.err;
    std::string expected = compressed.out;
    const std::string name = "kef-compressed.txt";
    // Only the first mention of the name is swapped. The report must therefore name the results
    // file exactly once: a second mention would keep "kef-compressed.txt" and mismatch. If it
    // never appears, find returns npos and replace throws.
    expected.replace(expected.find(name), name.size(), "kef-detailed.txt");
    EXPECT_EQ(detailed.out, expected);
    EXPECT_EQ(ReadText(run.File("table.csv")), table);
}

// The "sites" and "bases" cases spell the option in lower and upper case and the value capitalised
// or not. Both spellings must be accepted. "match" adds no option and sets the default table.
INSTANTIATE_TEST_SUITE_P(
    Formats, CompleteRun,
    ::testing::Values(FormatCase{"match", "", "table-match.csv"},
                      FormatCase{"sites", " -sitesglobal Sites", "table-sites.csv"},
                      FormatCase{"bases", " -SITESGLOBAL bases", "table-bases.csv"}),
    [](const auto &info) { return std::string(info.param.name); });

// Variants of the compressed file that must read exactly like the original.
struct VariantCase {
    const char *name;
    Edit edit;
};

void PrintTo(const VariantCase &c, std::ostream *os) {
    *os << c.name;
}

class EquivalentFile : public ::testing::TestWithParam<VariantCase> {};

// Compared with the match goldens through ReadText, not Golden. Each variant must reproduce the
// reference report and table exactly.
TEST_P(EquivalentFile, ReadsLikeTheOriginal) {
    SorvelRun run(std::string("variant-") + GetParam().name);
    run.Apply({GetParam().edit});
    const CliResult result = run.Run(FullArgs("kef-compressed.txt", ""));
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, ReadText(kGolden / "match.out"));
    EXPECT_EQ(ReadText(run.File("table.csv")), ReadText(kGolden / "table-match.csv"));
}

// Each edit changes the file's form but not its content. It deletes one header line, doubles blank
// lines around a title, adds a second title right after one, drops the last line end, or gives one
// list line a CR LF end. All must be read exactly as the unedited fixture.
INSTANTIATE_TEST_SUITE_P(
    Variants, EquivalentFile,
    ::testing::Values(
        // A run without a mismatch rule writes a 12-line box header.
        VariantCase{
            "twelve_line_header",
            {"kef-compressed.txt", "# Mismatches = only results with 2 mismatches or less\n", ""}},
        VariantCase{"empty_body_lines", {"kef-compressed.txt", "\n>two\n", "\n\n>two\n\n"}},
        VariantCase{"title_after_title", {"kef-compressed.txt", ">two\n", ">two\n>ignored\n"}},
        VariantCase{"no_final_line_end",
                    {"kef-compressed.txt", "seqs/three.fa\n", "seqs/three.fa"}},
        // Lists saved with CR LF line ends name the same targets and probes.
        VariantCase{"target_list_crlf", {"targets.txt", "seqs/one.fa\n", "seqs/one.fa\r\n"}},
        VariantCase{"probe_file_crlf", {"probes.txt", "ACGTACGTAC\n", "ACGTACGTAC\r\n"}}),
    [](const auto &info) { return std::string(info.param.name); });

// --- Command-line paths: help and status 2, no file touched. ---

struct UsageCase {
    const char *name;
    const char *args;
};

void PrintTo(const UsageCase &c, std::ostream *os) {
    *os << c.name;
}

class CommandLine : public ::testing::TestWithParam<UsageCase> {};

TEST_P(CommandLine, PrintsGoldenHelpAndStops) {
    const UsageCase &c = GetParam();
    SorvelRun run(std::string("usage-") + c.name);
    const CliResult result = run.Run(c.args);
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.out, Golden(kGolden / (std::string("usage-") + c.name + ".out"), result.out));
    EXPECT_FALSE(fs::exists(run.File("table.csv")));
    EXPECT_FALSE(fs::exists(run.File("global.tmp")));
}

// The cases cover no arguments at all, options given alone, a required name left out, an unknown
// name, a name with no value after it, and a name whose value slot holds the next name.
INSTANTIATE_TEST_SUITE_P(
    Paths, CommandLine,
    ::testing::Values(
        UsageCase{"no_parameters", ""}, UsageCase{"only_sitesglobal", "-SITESGLOBAL bases"},
        UsageCase{"missing_globalfile",
                  "-KEFDATAFILE kef-compressed.txt -PROBEFILE probes.txt -TARGETLIST targets.txt"},
        UsageCase{"unknown_name", "-KEFDATAFILE kef-compressed.txt -PROBES probes.txt "
                                  "-TARGETLIST targets.txt -GLOBALFILE table.csv"},
        UsageCase{"name_without_value", "-KEFDATAFILE kef-compressed.txt -TargetList"},
        UsageCase{"shifted_pairs", "-PROBEFILE -TARGETLIST targets.txt"}),
    [](const auto &info) { return std::string(info.param.name); });

// --- Stops and errors of the data: status 1, no table, no final line. ---

struct DataCase {
    const char *name;
    // Applied in order before the run; empty when only the arguments differ.
    std::vector<Edit> edits;
    const char *extraArgs; // replaces the standard arguments when not null
    const char *err;       // exact standard error
    bool goldenOut;        // standard output compared with a golden file
};

void PrintTo(const DataCase &c, std::ostream *os) {
    *os << c.name;
}

class DataError : public ::testing::TestWithParam<DataCase> {};

TEST_P(DataError, StopsWithStatusOneAndNoTable) {
    const DataCase &c = GetParam();
    SorvelRun run(std::string("data-") + c.name);
    run.Apply(c.edits);
    // A null extraArgs runs the standard full command on the compressed file.
    const CliResult result =
        run.Run(c.extraArgs != nullptr ? c.extraArgs : FullArgs("kef-compressed.txt", ""));
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, c.err);
    // Cases that stop after partial output compare it with a "stop-" golden file. The others check
    // only that no results summary was printed.
    if (c.goldenOut) {
        EXPECT_EQ(result.out,
                  Golden(kGolden / (std::string("stop-") + c.name + ".out"), result.out));
    } else {
        EXPECT_EQ(result.out.find("Results summary"), std::string::npos) << result.out;
    }
    EXPECT_EQ(result.out.find("Finished!"), std::string::npos);
    // Each data error must stop before the table exists, not leave a partial one.
    EXPECT_FALSE(fs::exists(run.File("table.csv")));
}

const char *const kMissingAll = "sorvel: no-probes.txt: cannot open for reading: No such file or "
                                "directory\n";

// Line numbers in the messages are of the results file even when the edit is in a list. Stray
// characters are shown escaped, as "\r" and "\t". An index of -7 is reported as outside the list,
// not as "not a decimal integer", so a signed index is range-checked like any other.
INSTANTIATE_TEST_SUITE_P(
    Cases, DataError,
    ::testing::Values(
        DataCase{"path_differs_in_case",
                 {{"kef-compressed.txt", "seqs/two.fa", "seqs/Two.fa"}},
                 nullptr,
                 "sorvel: kef-compressed.txt:23: path \"seqs/Two.fa\" differs from entry 2 of the "
                 "target list \"seqs/two.fa\"\n",
                 true},
        DataCase{"probe_differs",
                 {{"kef-compressed.txt", "3\\1\\GGGGCCCCAA", "3\\1\\GGGGCCCCAT"}},
                 nullptr,
                 "sorvel: kef-compressed.txt:24: probe \"GGGGCCCCAT\" differs from probe 1 of the "
                 "probe list \"GGGGCCCCAA\"\n",
                 true},
        DataCase{"probe_index_past_list",
                 {{"kef-compressed.txt", "1\\4\\EACGT", "1\\5\\EACGT"}},
                 nullptr,
                 "sorvel: kef-compressed.txt:20: probe index 5 is outside the probe list of 5 "
                 "probes\n",
                 true},
        DataCase{"unknown_format",
                 {{"kef-compressed.txt", ">one_long_target_name with description\n", ""}},
                 nullptr,
                 "sorvel: kef-compressed.txt:14: first line after the header is not a target "
                 "title (\">\")\n",
                 true},
        DataCase{"length_not_a_number",
                 {{"kef-compressed.txt", "\n1000\n", "\n1O00\n"}},
                 nullptr,
                 "sorvel: kef-compressed.txt:15: length \"1O00\" of target 1 is not a "
                 "non-negative decimal integer\n",
                 false},
        // A file saved with CRLF line ends: the stray "\r" shows in the message.
        DataCase{"length_with_carriage_return",
                 {{"kef-compressed.txt", "\n1000\n", "\n1000\r\n"}},
                 nullptr,
                 "sorvel: kef-compressed.txt:15: length \"1000\\r\" of target 1 is not a "
                 "non-negative decimal integer\n",
                 false},
        DataCase{"target_list_with_tab",
                 {{"targets.txt", "seqs/one.fa\n", "seqs/one.fa\t\n"}},
                 nullptr,
                 "sorvel: kef-compressed.txt:16: path \"seqs/one.fa\" differs from entry 1 of "
                 "the target list \"seqs/one.fa\\t\"\n",
                 false},
        DataCase{"count_not_a_number",
                 {{"kef-compressed.txt", "1\\1\\GGGG", "one\\1\\GGGG"}},
                 nullptr,
                 "sorvel: kef-compressed.txt:18: site count \"one\" is not a decimal integer\n",
                 false},
        DataCase{"index_not_a_number",
                 {{"kef-compressed.txt", "1\\1\\GGGG", "1\\#1\\GGGG"}},
                 nullptr,
                 "sorvel: kef-compressed.txt:18: probe index \"#1\" is not a decimal integer\n",
                 false},
        DataCase{"index_far_outside",
                 {{"kef-compressed.txt", "1\\1\\GGGG", "1\\-7\\GGGG"}},
                 nullptr,
                 "sorvel: kef-compressed.txt:18: probe index -7 is outside the probe list of 5 "
                 "probes\n",
                 false},
        DataCase{"too_few_fields",
                 {{"kef-compressed.txt", "730c\\GTACGTACGA\\ 1.50\\", ""}},
                 nullptr,
                 "sorvel: kef-compressed.txt:17: site line with 2 sites needs 9 fields, found 6\n",
                 false},
        DataCase{"energy_not_a_number",
                 {{"kef-compressed.txt", "-9.25", "-9,25"}},
                 nullptr,
                 "sorvel: kef-compressed.txt:18: free energy \"-9,25\" of site 1 is not a "
                 "number\n",
                 false},
        DataCase{"more_blocks_than_targets",
                 {{"targets.txt", "seqs/three.fa\n", ""}},
                 nullptr,
                 "sorvel: kef-compressed.txt:26: target block 3 found, but the target list has 2 "
                 "entries\n",
                 false},
        DataCase{"probe_file_missing",
                 {},
                 "-KEFDATAFILE kef-compressed.txt -PROBEFILE no-probes.txt -TARGETLIST "
                 "targets.txt -GLOBALFILE table.csv",
                 kMissingAll,
                 false},
        DataCase{"table_cannot_be_created",
                 {},
                 "-KEFDATAFILE kef-compressed.txt -PROBEFILE probes.txt -TARGETLIST targets.txt "
                 "-GLOBALFILE no-dir/table.csv",
                 "sorvel: no-dir/table.csv: cannot create: No such file or directory\n",
                 true}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
} // namespace quintrel
