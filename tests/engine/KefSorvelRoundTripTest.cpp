// The pipeline a user runs: kef on the bundled examples (real targets), then
// sorvel on kef's results file, in both forms of the file.
#include "EngineTestFiles.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/wait.h>

namespace quintrel {
namespace {

using enginetest::Golden;
using enginetest::ScratchDir;
using enginetest::Slurp;

// The shipped example inputs and results that the run below must reproduce.
const std::filesystem::path kExamples = std::filesystem::path(QUINTREL_SOURCE_DIR) / "examples";

// Runs a program through the shell in the scratch folder. Standard output goes to the given file
// and standard error to err.txt. Returns the exit code, or -1 if the program did not exit
// normally.
int RunIn(const ScratchDir &dir, const std::string &program, const std::string &arguments,
          const std::string &output) {
    const std::string command = "cd " + dir.File("") + " && " + QUINTREL_BIN_DIR + "/" + program +
                                " " + arguments + " >" + output + " 2>err.txt";
    const int raw = std::system(command.c_str());
    return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
}

TEST(KefSorvelRoundTripTest, BothFormsGiveTheGoldenReportAndTable) {
    ScratchDir dir;
    std::filesystem::copy(kExamples / "targets", dir.File("targets"));
    std::filesystem::copy(kExamples / "targets.txt", dir.File("targets.txt"));
    std::filesystem::copy(kExamples / "probes.txt", dir.File("probes.txt"));
    // The same inputs are run once for each results form; each form writes its own results file
    // and table.
    for (const std::string form : {"compressed", "detailed"}) {
        const std::string results = "kef-" + form + ".txt";
        // On failure, the message shows what kef wrote to standard error.
        ASSERT_EQ(RunIn(dir, "kef",
                        "-TARGETLIST targets.txt -PROBEFILE probes.txt -RESULTSFILE " + results +
                            " -FORMAT " + form,
                        "kef-out.txt"),
                  0)
            << Slurp(dir.File("err.txt"));
        // The example results files are this very output.
        EXPECT_EQ(Slurp(dir.File(results)), Slurp((kExamples / results).string())) << results;
        // Sorvel reads the results file kef just wrote, so any change in kef's output shows up
        // here.
        ASSERT_EQ(RunIn(dir, "sorvel",
                        "-KEFDATAFILE " + results +
                            " -PROBEFILE probes.txt -TARGETLIST targets.txt -GLOBALFILE " + form +
                            ".csv -SITESGLOBAL sites",
                        "report.txt"),
                  0)
            << Slurp(dir.File("err.txt"));
        // The report depends on the form, so each form has its own golden file.
        EXPECT_EQ(Slurp(dir.File("report.txt")), Golden("roundtrip_report_" + form + ".txt"));
        // Both forms must give the same table, so they carry the same sites.
        EXPECT_EQ(Slurp(dir.File(form + ".csv")), Golden("roundtrip_table.csv"));
    }
}

} // namespace
} // namespace quintrel
