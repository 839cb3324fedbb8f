// kef -PAIRS as a user meets it: the outputs byte for byte, the summary, and
// what stops a run.
#include "EngineTestFiles.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <sys/wait.h>

namespace quintrel {
namespace {

using enginetest::Golden;
using enginetest::ScratchDir;
using enginetest::Slurp;

// What one kef run leaves: its exit status and everything it wrote to stdout and stderr.
struct Outcome {
    int status;
    std::string out;
    std::string err;
};

// Runs in the source tree, so that the target paths in the table are the
// same on every machine.
Outcome Kef(const ScratchDir &dir, const std::string &arguments) {
    // Changes into the source tree, so relative target paths resolve, and sends stdout and stderr
    // into the scratch directory.
    const std::string command = std::string("cd ") + QUINTREL_SOURCE_DIR + " && " +
                                QUINTREL_BIN_DIR + "/kef " + arguments + " >" + dir.File("out") +
                                " 2>" + dir.File("err");
    const int raw = std::system(command.c_str());
    // A shell that did not exit normally gives status -1, so it can never pass as 0, 1 or 2.
    return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, Slurp(dir.File("out")), Slurp(dir.File("err"))};
}

// Relative to the source tree, which Kef changes into before running.
const std::string kPairs = "tests/engine/data/pcr_pairs.tsv";

TEST(PcrCommandTest, WritesTheProductTableFastaAndSummary) {
    ScratchDir dir;
    // The list holds a relative path and is read from inside the source tree.
    const std::string list = dir.Write("targets.txt", "tests/engine/data/pcr_targets.fa\n");
    // The same golden files with one and two threads, so the thread count may not change any
    // output.
    for (const char *threads : {"1", "2"}) {
        const Outcome o = Kef(dir, "-TARGETLIST " + list + " -PAIRS " + kPairs +
                                       " -MISMATCHES 1 -THREEPRIME 3 -MINLENGTH 60 -THREADS " +
                                       threads + " -AMPLICONFILE " + dir.File("products.tsv") +
                                       " -AMPLICONFASTA " + dir.File("products.fa"));
        ASSERT_EQ(o.status, 0) << o.out << o.err;
        EXPECT_EQ(Slurp(dir.File("products.tsv")), Golden("pcr_products.tsv"));
        EXPECT_EQ(Slurp(dir.File("products.fa")), Golden("pcr_products.fa"));
        // Compared from "primer pairs read" up to, but not including, "Products written", so
        // nothing after that point is checked.
        const std::size_t from = o.out.find("primer pairs read");
        const std::string summary = o.out.substr(from, o.out.find("Products written") - from);
        EXPECT_EQ(summary, Golden("pcr_summary.txt")) << summary;
    }
}

TEST(PcrCommandTest, BadPairsFilesStopWithStatus1AndNoOutput) {
    ScratchDir dir;
    const std::string list = dir.Write("targets.txt", "tests/engine/data/pcr_targets.fa\n");
    // Each message follows the pairs file's path and a ":line:" prefix: a line with too few
    // fields, an empty reverse primer, a name given twice.
    const std::pair<std::string, std::string> cases[] = {
        {"ok\tACGTACGTACGTACGT\tACGTACGTACGTACGT\nshort\tACGTACGTACGT\n",
         ":2: a pair is name, forward primer and reverse primer separated by tabs; this line "
         "has 2 fields"},
        {"a\tACGTACGTACGTACGT\t\n", ":1: the reverse primer is empty"},
        {"a\tACGTACGTACGTACGT\tACGTACGTACGTACGT\na\tACGTACGTACGTACGT\tACGTACGTACGTACGT\n",
         ":2: pair name \"a\" given twice (first at line 1)"},
    };
    for (const auto &[text, message] : cases) {
        const std::string pairs = dir.Write("pairs.tsv", text);
        const Outcome o = Kef(dir, "-TARGETLIST " + list + " -PAIRS " + pairs + " -AMPLICONFILE " +
                                       dir.File("p.tsv") + " -AMPLICONFASTA " + dir.File("p.fa"));
        // Bad input gives status 1 and a single "kef: " line on stderr, and neither output file is
        // created.
        EXPECT_EQ(o.status, 1) << text;
        EXPECT_EQ(o.err, "kef: " + pairs + message + "\n");
        EXPECT_FALSE(std::filesystem::exists(dir.File("p.tsv")));
        EXPECT_FALSE(std::filesystem::exists(dir.File("p.fa")));
    }
}

TEST(PcrCommandTest, AnOutputOverAnInputIsRefusedAndTheInputKept) {
    ScratchDir dir;
    const std::string list = dir.Write("targets.txt", "tests/engine/data/pcr_targets.fa\n");
    const std::string text = "a\tACGTACGTACGTACGT\tACGTACGTACGTACGT\n";
    const std::string pairs = dir.Write("pairs.tsv", text);
    // The product table is named as the pairs file itself. The run must stop with status 1, leave
    // the pairs file's text unchanged and create no FASTA.
    const Outcome o = Kef(dir, "-TARGETLIST " + list + " -PAIRS " + pairs + " -AMPLICONFASTA " +
                                   dir.File("p.fa") + " -AMPLICONFILE " + pairs);
    EXPECT_EQ(o.status, 1);
    EXPECT_NE(o.err.find(pairs), std::string::npos) << o.err;
    EXPECT_EQ(Slurp(pairs), text);
    EXPECT_FALSE(std::filesystem::exists(dir.File("p.fa")));
}

TEST(PcrCommandTest, OptionsOfTheOtherModeAreUsageErrors) {
    ScratchDir dir;
    const std::string pcr = "-TARGETLIST t.txt -PAIRS p.tsv ";
    const std::pair<std::string, std::string> cases[] = {
        {pcr + "-PROBEFILE p.txt", "Error: -PROBEFILE is not taken with -PAIRS"},
        {pcr + "-RESULTSFILE r.kef", "Error: -RESULTSFILE is not taken with -PAIRS"},
        {pcr + "-STRAND direct", "Error: -STRAND is not taken with -PAIRS"},
        {pcr + "-MINLENGTH 300 -MAXLENGTH 200", "Error: -MINLENGTH 300 is above -MAXLENGTH 200"},
        {pcr + "-MINLENGTH 0", "Error: bad value \"0\" for -MINLENGTH"},
        {pcr + "-THREEPRIME x", "Error: bad value \"x\" for -THREEPRIME"},
        {pcr + "-AMPLICONFILE a -AMPLICONFASTA a",
         "Error: the output files of a pair run need different names"},
        {"-PAIRS p.tsv", "Error: Target list file missing ..."},
        {pcr + "-DATABASE db.fa", "Error: -DATABASE is given instead of -TARGETLIST, not with it"},
        {pcr + "-COVERAGEFILE c.tsv", "Error: -COVERAGEFILE is taken only with -DATABASE"},
        {pcr + "-INGROUP Bacteria", "Error: -INGROUP is not taken with -PAIRS"},
        {"-TARGETLIST t -PROBEFILE p -RESULTSFILE r -THREEPRIME 3",
         "Error: -THREEPRIME is taken only with -PAIRS"},
    };
    // Usage errors give status 2, printed on stdout. The files named in these arguments are not
    // created by the test.
    for (const auto &[arguments, message] : cases) {
        const Outcome o = Kef(dir, arguments);
        EXPECT_EQ(o.status, 2) << arguments;
        // Searched after a newline, so the message must start a line of its own.
        EXPECT_NE(o.out.find("\n" + message), std::string::npos) << o.out;
    }
}

} // namespace
} // namespace quintrel
