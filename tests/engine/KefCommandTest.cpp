// The kef command as a user meets it: messages, exit status, and a run from
// a working directory other than the source tree.
#include "EngineTestFiles.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <sys/wait.h>

namespace quintrel {
namespace {

using enginetest::Golden;
using enginetest::ScratchDir;
using enginetest::Slurp;

// Exit status of one kef run, with everything it printed on standard output and on standard error.
struct Outcome {
    int status;
    std::string out;
    std::string err;
};

// Runs kef through the shell from inside the scratch folder, so relative paths resolve there and
// not in the source tree. Standard output and standard error go to out.txt and err.txt in that
// folder and are read back. The status is the exit code when kef exits normally and -1 otherwise,
// for example when a signal ends it. The arguments pass through the shell unchanged, so quoting in
// them applies.
Outcome Kef(const ScratchDir &dir, const std::string &arguments) {
    const std::string command = "cd " + dir.File("") + " && " + QUINTREL_BIN_DIR + "/kef " +
                                arguments + " >out.txt 2>err.txt";
    const int raw = std::system(command.c_str());
    return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, Slurp(dir.File("out.txt")),
            Slurp(dir.File("err.txt"))};
}

// Ends in a slash, so a file name can be appended directly.
const std::string kData = std::string(QUINTREL_TEST_DIR) + "/engine/data/";

TEST(KefCommandTest, NoParametersShowsTheHelp) {
    ScratchDir dir;
    const Outcome o = Kef(dir, "");
    // A run with no parameters ends with status 2 and prints the usage text on standard output,
    // not on standard error.
    EXPECT_EQ(o.status, 2);
    EXPECT_EQ(o.out, Golden("kef_usage.txt"));
    EXPECT_EQ(o.err, "");
}

TEST(KefCommandTest, CommandLineErrorsEndWithStatus2) {
    ScratchDir dir;
    // The three parameters every run needs; the trailing blank lets one bad option be appended to
    // them.
    const std::string required = "-TARGETLIST t.txt -PROBEFILE p.txt -RESULTSFILE r.kef ";
    const std::pair<std::string, std::string> cases[] = {
        {required + "-MISMATCHES -1", "Error: bad value \"-1\" for -MISMATCHES"},
        {required + "-MISMATCHES two", "Error: bad value \"two\" for -MISMATCHES"},
        {required + "-GCUTOFF -8kcal", "Error: bad value \"-8kcal\" for -GCUTOFF"},
        {required + "-GCUTOFF 0x10", "Error: bad value \"0x10\" for -GCUTOFF"},
        {required + "-strand up", "Error: bad value \"up\" for -strand"},
        {"-PROBEFILE p.txt -RESULTSFILE r.kef", "Error: Target list file missing ..."},
        {required + "-SITES 3", "Error: unknown parameter -SITES"},
    };
    // Each case must end with status 2, print its message and the syntax help on standard output,
    // and leave standard error empty.
    for (const auto &[arguments, message] : cases) {
        const Outcome o = Kef(dir, arguments);
        EXPECT_EQ(o.status, 2) << arguments;
        // Searching for a newline followed by the message means the message has to start a line,
        // not just appear somewhere in the output.
        EXPECT_NE(o.out.find("\n" + message), std::string::npos) << o.out;
        EXPECT_NE(o.out.find("Syntax: KEF"), std::string::npos);
        EXPECT_EQ(o.err, "");
    }
}

TEST(KefCommandTest, UnreadableInputEndsWithStatus1) {
    ScratchDir dir;
    dir.Write("targets.txt", dir.File("missing.fa") + "\n");
    const Outcome o =
        Kef(dir, "-TARGETLIST targets.txt -PROBEFILE " + kData + "probes.txt -RESULTSFILE r.kef");
    EXPECT_EQ(o.status, 1);
    // rfind(prefix, 0) == 0 checks that standard error starts with the prefix: the program name,
    // then the unreadable target path as the list gave it.
    EXPECT_EQ(o.err.rfind("kef: " + dir.File("missing.fa") + ": ", 0), 0u) << o.err;
    // A failed run must not leave a results file behind.
    EXPECT_FALSE(std::filesystem::exists(dir.File("r.kef")));
    const Outcome noList = Kef(dir, "-TARGETLIST none.txt -PROBEFILE p -RESULTSFILE r.kef");
    EXPECT_EQ(noList.status, 1);
    // A missing target list is named as it was given on the command line, relative to the working
    // folder.
    EXPECT_EQ(noList.err.rfind("kef: none.txt: ", 0), 0u) << noList.err;
}

TEST(KefCommandTest, RunsFromAnyFolderWithTheShippedEnergyFiles) {
    ScratchDir dir;
    dir.Write("targets.txt", kData + "lambda_2k.fa\n");
    // Option names in mixed case must be accepted, and the energy files must be found even though
    // the working folder is not the source tree.
    const Outcome o = Kef(dir, "-targetlist targets.txt -probefile " + kData +
                                   "probes.txt -resultsfile r.kef -Mismatches 1 -Format Detailed");
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(o.err, "");
    EXPECT_NE(
        o.out.find("-Format Detailed ... OK\n1 target sequences read...\n13 probes read ...\n"),
        std::string::npos)
        << o.out;
    EXPECT_NE(
        o.out.find("Processing target 1 ...  OK \nResults written to r.kef\nFinished! ... \n"),
        std::string::npos)
        << o.out;
    const std::string results = Slurp(dir.File("r.kef"));
    EXPECT_EQ(results.rfind("1\n13\n", 0), 0u); // the short header of the detailed form
    EXPECT_NE(results.find("1\\0\\GTTTCTGCGGGAAAGTGTTC\\101d\\"), std::string::npos);
}

} // namespace
} // namespace quintrel
