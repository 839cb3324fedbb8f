// The `oligo` command, run as a program.
#include "ThermoTestFiles.hpp"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <vector>

namespace quintrel {
namespace {

using testing::ReadFile;
using testing::WriteScratchFile;

// The exit status is -1 when the program did not exit normally; otherwise it is the code the
// program returned. The two strings hold everything it wrote.
struct Outcome {
    int status;
    std::string out, err;
};

// Single quotes make the shell pass blanks and other special characters literally; the arguments
// used here contain no single quote.
std::string Quoted(const std::string &text) {
    return "'" + text + "'";
}

// Builds one shell command that first changes to the root folder, so the program cannot find its
// data relative to the working folder. It then redirects both output streams into scratch files
// and reads them back after the run.
Outcome RunOligo(const std::vector<std::string> &args,
                 const std::string &program = QUINTREL_BIN_DIR "/oligo") {
    // Creating the files here gives their paths; the redirections then overwrite them.
    const std::string out = WriteScratchFile("stdout.txt", "");
    const std::string err = WriteScratchFile("stderr.txt", "");
    std::string command = "cd / && "; // any working folder will do
    command += Quoted(program);
    for (const std::string &arg : args) {
        command += ' ';
        command += Quoted(arg);
    }
    command += " >";
    command += Quoted(out);
    command += " 2>";
    command += Quoted(err);
    // std::system returns a wait status, not the exit code; WIFEXITED and WEXITSTATUS decode it.
    const int raw = std::system(command.c_str());
    return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, ReadFile(out), ReadFile(err)};
}

std::string Golden(const std::string &name) {
    return ReadFile(QUINTREL_TEST_DIR "/thermo/golden/" + name);
}

// The name selects the golden file oligo_<name>.txt and also serves as the gtest case name.
struct GoldenCase {
    const char *name;
    std::vector<std::string> args;
};

void PrintTo(const GoldenCase &c, std::ostream *os) {
    *os << c.name;
}

class OligoCommandTest : public ::testing::TestWithParam<GoldenCase> {};

// A run must exit with 0, print exactly the golden text and write nothing to stderr.
TEST_P(OligoCommandTest, PrintsTheGoldenOutput) {
    const Outcome run = RunOligo(GetParam().args);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, Golden(std::string("oligo_") + GetParam().name + ".txt"));
    EXPECT_EQ(run.err, "");
}

// Parameter names and model values appear in mixed case ("-sequence", "-Model", "singlet"), so the
// command must accept either case. The mismatch target is given separately from the lower-case
// sequence.
INSTANTIATE_TEST_SUITE_P(
    Runs, OligoCommandTest,
    ::testing::Values(
        GoldenCase{"help", {}},
        // Tm at 1 M follows the published sums (66.06 C).
        GoldenCase{"doublet", {"-SEQUENCE", "CGTTGAGCAG", "-NA", "1"}},
        GoldenCase{"mismatch",
                   {"-sequence", "gacctgagtcag", "-Model", "Mismatch", "-TARGET", "CTGACTTAGGTC"}},
        GoldenCase{"empirical", {"-MODEL", "EMPIRICAL", "-SEQUENCE", "GGGGCCCCAA"}},
        GoldenCase{"singlet",
                   {"-MODEL", "singlet", "-ENERGYFILE",
                    QUINTREL_TEST_DIR "/thermo/data/singlet.txt", "-SEQUENCE", "ACGTTGCAAGGCTTAC",
                    "-CONC", "1e-3", "-NA", "0.5"}},
        // The worked examples of the manual: a primer in a PCR buffer
        // and a FISH probe at 35 % formamide.
        GoldenCase{"pcr",
                   {"-SEQUENCE", "TGCCGTTCACGTCGTAGCTG", "-NA", "0.05", "-MG", "0.0015", "-DNTP",
                    "0.0008", "-SALTCORRECTION", "owczarzy2008", "-CONC", "2.5e-7", "-TEMPERATURE",
                    "60"}},
        GoldenCase{"fish",
                   {"-SEQUENCE", "GCTGCCTCCCGTAGGAGT", "-MODEL", "MISMATCH", "-NA", "0.9",
                    "-FORMAMIDE", "35", "-CONC", "2.5e-7", "-TEMPERATURE", "46"}}),
    [](const auto &info) { return info.param.name; });

// The message is a substring that must appear in stderr, not the whole text.
struct ErrorCase {
    std::vector<std::string> args;
    int status;
    const char *message;
};

// The absent path is a scratch file's path with ".absent" appended, so no file exists there. Bad
// parameters must end with status 2 and unreadable files with status 1. longest has 254 bases, so
// adding 'A' gives 255.
TEST(OligoCommandErrorTest, BadParametersAndUnreadableFiles) {
    const std::string absent = WriteScratchFile("x", "") + ".absent";
    const std::string longest(254, 'A');
    const std::vector<ErrorCase> cases = {
        {{"-SEQUENCE"}, 2, "-SEQUENCE has no value"},
        {{"-SEQUENCE", "ACGT", "-SALT", "1"}, 2, "unknown parameter '-SALT'"},
        {{"ACGT"}, 2, "expected a parameter name"},
        {{"-MODEL", "DOUBLET"}, 2, "-SEQUENCE is required"},
        {{"-SEQUENCE", "ACGU"}, 2, "'U' is not a base letter"},
        {{"-SEQUENCE", longest + "A"}, 2, "255 bases, at most 254"},
        {{"-SEQUENCE", "ACGT", "-NA", "0"}, 2, "-NA: '0' is not a positive concentration"},
        {{"-SEQUENCE", "ACGT", "-CONC", "1e-3x"}, 2, "-CONC: '1e-3x'"},
        {{"-SEQUENCE", "ACGT", "-MODEL", "triplet"}, 2, "-MODEL: 'triplet'"},
        {{"-SEQUENCE", "ACGT", "-TARGET", "ACGT"}, 2, "-TARGET applies to the MISMATCH model"},
        {{"-SEQUENCE", "ACGT", "-MODEL", "MISMATCH", "-TARGET", "ACG"}, 2, "-TARGET has 3 bases"},
        {{"-SEQUENCE", "ACGT", "-MODEL", "SINGLET"}, 2, "SINGLET model needs -ENERGYFILE"},
        {{"-SEQUENCE", "ACGT", "-MODEL", "EMPIRICAL", "-ENERGYFILE", "f"}, 2, "EMPIRICAL"},
        {{"-SEQUENCE", "ACGT", "-ENERGYFILE", absent}, 1, absent.c_str()},
        {{"-SEQUENCE", "ACGT", "-MODEL", "MISMATCH", "-ENERGYFILE", absent}, 1, absent.c_str()},
        {{"-SEQUENCE", "ACGT", "-MODEL", "MISMATCH", "-INITFILE", absent}, 1, absent.c_str()},
        {{"-SEQUENCE", "ACGT", "-MODEL", "SINGLET", "-ENERGYFILE", absent}, 1, absent.c_str()},
        // What no model can compute, and conditions out of range or not applicable.
        {{"-SEQUENCE", "A"}, 2, "-SEQUENCE: 'A' is a single base"},
        {{"-SEQUENCE", "NNNN"}, 2, "-SEQUENCE: 'N' in 'NNNN' is an ambiguity letter"},
        {{"-SEQUENCE", "ACGT", "-MODEL", "MISMATCH", "-TARGET", "ACRT"}, 2, "-TARGET: 'R'"},
        {{"-SEQUENCE", "AAAAAAAAAA", "-MODEL", "MISMATCH", "-TARGET", "AAAAAAAAAA"},
         2,
         "-TARGET: the duplex has no melting temperature"},
        {{"-SEQUENCE", "ACGT", "-NA", "1e-300"}, 2, "-NA: 1e-300 mol/L is below 0.0001"},
        {{"-SEQUENCE", "ACGT", "-CONC", "1e-300"}, 2, "-CONC: 1e-300 mol/L is below 1e-12"},
        {{"-SEQUENCE", "ACGT", "-NA", "-1"}, 2, "-NA: '-1' is not a positive concentration"},
        {{"-SEQUENCE", "ACGT", "-MG", "0.0015"}, 2, "-MG: only -SALTCORRECTION owczarzy2008"},
        {{"-SEQUENCE", "ACGT", "-MG", "-1"}, 2, "-MG: '-1' is not a concentration"},
        {{"-SEQUENCE", "ACGT", "-FORMAMIDE", "120"}, 2, "-FORMAMIDE: '120' is not a percentage"},
        {{"-SEQUENCE", "ACGT", "-SALTCORRECTION", "owczarzy"}, 2, "owczarzy2004 or owczarzy2008"},
        {{"-SEQUENCE", "ACGT", "-FORMAMIDECORRECTION", "blake"}, 2, "linear or blake1996"},
        {{"-SEQUENCE", "ACGT", "-TEMPERATURE", "-300"}, 2, "-TEMPERATURE: '-300'"},
        {{"-SEQUENCE", "ACGT", "-MODEL", "EMPIRICAL", "-SALTCORRECTION", "owczarzy2004"},
         2,
         "-SALTCORRECTION: the EMPIRICAL model has a sodium term of its own"},
        {{"-SEQUENCE", "ACGT", "-MODEL", "EMPIRICAL", "-TEMPERATURE", "37"}, 2, "-TEMPERATURE"},
    };
    // Each case must fail with its status, name its problem on stderr and print nothing on stdout.
    for (const ErrorCase &c : cases) {
        const Outcome run = RunOligo(c.args);
        EXPECT_EQ(run.status, c.status) << c.message;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
        EXPECT_EQ(run.out, "") << c.message;
    }
}

// An installed program finds the data folder next to it before the source tree's.
TEST(OligoCommandInstallTest, PrefersDataInstalledBesideTheProgram) {
    namespace fs = std::filesystem;
    // A "prefix" folder beside the scratch files, laid out with bin and share/quintrel.
    const fs::path root = fs::path(WriteScratchFile("marker", "")).parent_path() / "prefix";
    fs::create_directories(root / "bin");
    fs::create_directories(root / "share" / "quintrel");
    // The copy runs from inside the prefix, so the command looks for data beside this copy.
    fs::copy_file(QUINTREL_BIN_DIR "/oligo", root / "bin" / "oligo",
                  fs::copy_options::overwrite_existing);
    std::string doublet = ReadFile(QUINTREL_SOURCE_DIR "/data/doublet_nn.txt");
    const std::string shippedRow = "> AA -7.90 -22.20 -1.014670";
    // Stops the test if the shipped AA row no longer reads like this; otherwise the replace below
    // would be given npos.
    ASSERT_NE(doublet.find(shippedRow), std::string::npos);
    // Values that still give a melting temperature above absolute zero.
    doublet.replace(doublet.find(shippedRow), shippedRow.size(), "> AA -10.00 -20.00 -3.00");
    // The relative path places the changed table under the same scratch folder as "marker", in the
    // share/quintrel folder of the prefix.
    WriteScratchFile("prefix/share/quintrel/doublet_nn.txt", doublet);

    // AAAAA has four AA steps, and 4 × -10.00 = -40.0000 is the enthalpy the test looks for. The
    // shipped -7.90 would give -31.6, so finding -40.0000 shows the table beside the program was
    // read.
    const Outcome run = RunOligo({"-SEQUENCE", "AAAAA"}, (root / "bin" / "oligo").string());
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("enthalpy\t-40.0000\n"), std::string::npos) << run.out;
}

} // namespace
} // namespace quintrel
