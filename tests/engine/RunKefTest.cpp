// Tests of RunKef, the run driver of engine/RunDriver, on small files.
#include "engine/RunDriver.hpp"

#include "EngineTestFiles.hpp"
#include "text/Errors.hpp"
#include "thermo/EnergyFilePaths.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

namespace quintrel {
namespace {

using enginetest::Golden;
using enginetest::ScratchDir;
using enginetest::Slurp;

// Runs in the source tree, so that the target list's relative paths (and
// so the path lines of the results) are the same on every machine.
class InSourceTree {
public:
    InSourceTree() : previous_(std::filesystem::current_path()) {
        std::filesystem::current_path(QUINTREL_SOURCE_DIR);
    }
    ~InSourceTree() { std::filesystem::current_path(previous_); }

private:
    std::filesystem::path previous_;
};

class RunKefTest : public ::testing::Test {
protected:
    RunKefTest() {
        p_.DNAListFileName = "tests/engine/data/targets.txt";
        p_.ProbeFile = "tests/engine/data/probes.txt";
        p_.NNFile = FindDataFile(MismatchEnergyFile);
        p_.NNInitFile = FindDataFile(MismatchInitFile);
        p_.ResultsFile = dir_.File("results.kef");
        p_.Mismatches = 2;
    }

    // Runs the engine; returns the results file, progress in progress_.
    std::string Run(bool draft = false) {
        InSourceTree here;
        TKEFparameters p = p_;
        ReadDNAList(p);
        TProbes probes;
        ReadProbes(p, probes);
        progress_.str("");
        if (draft)
            RunKefDraft(probes, p, progress_);
        else
            RunKef(probes, p, progress_);
        return Slurp(p.ResultsFile);
    }

    ScratchDir dir_;
    TKEFparameters p_;
    std::ostringstream progress_;
};

// The writer's temporary files are hidden files beside the results file.
bool NoTemporaryFileLeft(const std::string &folder) {
    for (const auto &entry : std::filesystem::directory_iterator(folder))
        if (entry.path().filename().string().starts_with("."))
            return false;
    return true;
}

TEST_F(RunKefTest, CompressedResultsAndProgress) {
    EXPECT_EQ(Run(), Golden("results_compressed.kef"));
    EXPECT_EQ(progress_.str(), "Warning: probe 6 is empty and is not searched\n"
                               "Warning: probe 11 is not searched: 2 mismatches leave no seed "
                               "word in its 2 bases\n"
                               "Processing target 1 ...  OK \nProcessing target 2 ...  OK \n");
    EXPECT_TRUE(NoTemporaryFileLeft(dir_.File("")));
}

TEST_F(RunKefTest, DetailedFormWithExactMismatchesAndMostStableSite) {
    p_.ResultsFormat = TResultsFormat::rfDetailed;
    p_.Allowed = TAllowed::onlydefined;
    p_.ResultStorage = TResultStorage::rsMoreStableSite;
    p_.GCutoff = -12.0;
    EXPECT_EQ(Run(), Golden("results_detailed.kef"));
}

TEST_F(RunKefTest, AllowedNoneKeepsOnlySentinels) {
    p_.Allowed = TAllowed::none;
    const std::string results = Run();
    std::istringstream lines(results);
    std::string line;
    int siteLines = 0, headerLines = 0;
    while (std::getline(lines, line)) {
        headerLines += line.rfind("#", 0) == 0;
        if (line.find('\\') != std::string::npos) {
            ++siteLines;
            EXPECT_TRUE(line.find("\\XGATT") != std::string::npos ||
                        line.find("\\EACG") != std::string::npos)
                << line;
        }
    }
    EXPECT_EQ(headerLines, 12);
    EXPECT_EQ(siteLines, 4); // two sentinels in each of two targets
}

TEST_F(RunKefTest, DraftFormJoinsBothStrands) {
    EXPECT_EQ(Run(true), Golden("results_draft.kef"));
}

// On the direct strand the draft form finds what the standard one finds;
// its blocks only lack the length line.
TEST_F(RunKefTest, DraftDirectEqualsStandardWithoutLengthLines) {
    p_.Strand = TStrand::tsDirect;
    const std::string standard = Run();
    const std::string draft = Run(true);
    std::istringstream in(standard);
    std::string line, previous, expected;
    while (std::getline(in, line)) {
        if (!(previous.rfind(">", 0) == 0))
            expected += line + "\n";
        previous = line;
    }
    EXPECT_EQ(draft, expected);
}

TEST_F(RunKefTest, BadTargetStopsTheRunWithoutAResultsFile) {
    // A second record is read now; bytes that are no text still stop the run.
    const std::string binary =
        dir_.Write("binary.fa", std::string(">first\nACGTACGTAC\nTTTT\0GGGGCC\n", 30));
    const std::string good = std::string(QUINTREL_SOURCE_DIR) + "/tests/engine/data/lambda_2k.fa";
    struct Case {
        std::string target;
        bool inputError;
    };
    for (const Case &c : {Case{binary, true}, Case{dir_.File("missing.fa"), false}}) {
        p_.DNAListFileName = dir_.Write("list.txt", good + "\n" + c.target + "\n");
        dir_.Write("results.kef", "an earlier run\n");
        try {
            Run();
            ADD_FAILURE() << "no error for " << c.target;
        } catch (const InputError &e) {
            EXPECT_TRUE(c.inputError);
            EXPECT_EQ(e.File(), c.target);
        } catch (const IoError &e) {
            EXPECT_FALSE(c.inputError);
            EXPECT_EQ(e.File(), c.target);
        }
        EXPECT_EQ(Slurp(p_.ResultsFile), "an earlier run\n");
        EXPECT_TRUE(NoTemporaryFileLeft(dir_.File("")));
        const std::string progress = progress_.str();
        EXPECT_EQ(progress.substr(progress.find("Processing")), "Processing target 1 ...  OK \n");
    }
}

TEST_F(RunKefTest, UnwritableResultsOrMissingEnergyFileAreIoErrors) {
    p_.ResultsFile = dir_.File("no/such/folder/results.kef");
    EXPECT_THROW(Run(), IoError);
    p_.ResultsFile = dir_.File("results.kef");
    p_.NNFile = dir_.File("missing_nn.txt");
    EXPECT_THROW(Run(), IoError);
    EXPECT_FALSE(std::filesystem::exists(p_.ResultsFile));
    // A results path that names a folder: the run is searched, but the
    // finished file cannot take that name, and nothing is left behind.
    p_.NNFile = FindDataFile(MismatchEnergyFile);
    p_.ResultsFile = dir_.File("folder");
    std::filesystem::create_directory(p_.ResultsFile);
    EXPECT_THROW(Run(), IoError);
    EXPECT_TRUE(NoTemporaryFileLeft(dir_.File("")));
}

} // namespace
} // namespace quintrel
