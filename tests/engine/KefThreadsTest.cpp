// Runs with several threads write the same bytes as runs with one: the
// results file and everything printed, on the examples and on many targets.
#include "engine/RunDriver.hpp"

#include "EngineTestFiles.hpp"
#include "text/Errors.hpp"
#include "thermo/EnergyFilePaths.hpp"

#include <gtest/gtest.h>

#include <random>
#include <sstream>
#include <sys/wait.h>

namespace quintrel {
namespace {

using enginetest::ScratchDir;
using enginetest::Slurp;

struct Outcome {
    int status;
    std::string out;
    std::string results;
};

// kef run in the examples folder, writing the same results file each time;
// the echo of -THREADS is the one line that may differ, so it is left out of
// `out`.
Outcome KefOnExamples(const ScratchDir &dir, const std::string &arguments, int threads) {
    const std::string results = dir.File("results.kef");
    const std::string command =
        std::string("cd ") + QUINTREL_SOURCE_DIR + "/examples && " + QUINTREL_BIN_DIR +
        "/kef -TARGETLIST targets.txt -PROBEFILE probes.txt -RESULTSFILE " + results + " " +
        arguments + " -THREADS " + std::to_string(threads) + " >" + dir.File("out.txt");
    const int raw = std::system(command.c_str());
    std::istringstream in(Slurp(dir.File("out.txt")));
    std::string out, line;
    while (std::getline(in, line))
        if (!line.starts_with("-THREADS"))
            out += line + "\n";
    return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, out, Slurp(results)};
}

TEST(KefThreadsTest, ExamplesGiveTheSameBytesOnOneAndThreeThreads) {
    ScratchDir dir;
    for (const std::string arguments :
         {"", "-FORMAT DETAILED -MISMATCHES 3", "-DRAFT YES",
          "-STRAND COMPLEMENTARY -STORAGE STABLE", "-MISMATCHES 1 -ALLOWED ONLYDEFINED"}) {
        const Outcome one = KefOnExamples(dir, arguments, 1);
        const Outcome three = KefOnExamples(dir, arguments, 3);
        EXPECT_EQ(one.status, 0) << arguments;
        EXPECT_EQ(three.status, 0) << arguments;
        EXPECT_NE(one.results.find('\\'), std::string::npos) << arguments;
        EXPECT_EQ(one.results, three.results) << arguments;
        EXPECT_EQ(one.out, three.out) << arguments;
    }
    // The plain run is the shipped example file.
    EXPECT_EQ(KefOnExamples(dir, "", 3).results,
              Slurp(std::string(QUINTREL_SOURCE_DIR) + "/examples/kef-compressed.txt"));
}

TEST(KefThreadsTest, ThreadCountMustBeAWholeNumberOfOneOrMore) {
    ScratchDir dir;
    for (const char *bad : {"0", "-2", "two"}) {
        const std::string command = std::string(QUINTREL_BIN_DIR) +
                                    "/kef -TARGETLIST t -PROBEFILE p -RESULTSFILE r -THREADS " +
                                    bad + " >" + dir.File("out.txt");
        const int raw = std::system(command.c_str());
        EXPECT_EQ(WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, 2) << bad;
        EXPECT_NE(Slurp(dir.File("out.txt")).find("for -THREADS: expected a whole number of 1"),
                  std::string::npos)
            << bad;
    }
}

// Many small targets cut from one random genome, with N runs and an empty
// one, and probes of several lengths (so several seed word sizes) taken from
// them with a few substitutions.
class ManyTargets : public ::testing::Test {
protected:
    ManyTargets() {
        std::mt19937 rng(5);
        std::string genome(60000, 'A');
        for (char &c : genome)
            c = "ACGT"[rng() % 4];
        std::string list;
        for (int t = 0; t < 40; ++t) {
            std::string piece = t == 7 ? "" : genome.substr(t * 1500, 1000 + rng() % 500);
            if (t % 5 == 1 && piece.size() > 300)
                piece.replace(200, 12, "NNNNNNNNNNNN");
            std::string name = "t";
            name += std::to_string(t);
            std::string record = ">piece ";
            record += std::to_string(t);
            record += '\n';
            record += piece;
            record += '\n';
            list += dir_.Write(name + ".fa", record);
            list += '\n';
        }
        for (int i = 0; i < 60; ++i) {
            const std::size_t len = 12 + rng() % 20;
            std::string probe = genome.substr(rng() % (genome.size() - len), len);
            for (int s = static_cast<int>(rng() % 3); s > 0; --s)
                probe[rng() % len] = "ACGT"[rng() % 4];
            probes_.push_back(probe);
        }
        probes_.push_back("XSENTINEL");
        p_.DNAListFileName = dir_.Write("list.txt", list);
        ReadDNAList(p_);
        p_.ProbeFile = "probes.txt";
        p_.ProbesCount = static_cast<std::int32_t>(probes_.size());
        p_.NNFile = FindDataFile(MismatchEnergyFile);
        p_.NNInitFile = FindDataFile(MismatchInitFile);
        p_.Mismatches = 2;
        p_.GCutoff = 1000.0;
    }

    // Results file and printed lines of one run.
    std::pair<std::string, std::string> Run(int threads, bool draft) {
        TKEFparameters p = p_;
        p.Threads = threads;
        p.ResultsFile = dir_.File("r" + std::to_string(threads) + ".kef");
        std::ostringstream out;
        (draft ? RunKefDraft : RunKef)(probes_, p, out);
        return {Slurp(p.ResultsFile), out.str()};
    }

    ScratchDir dir_;
    TKEFparameters p_;
    TProbes probes_;
};

TEST_F(ManyTargets, SameBytesOnOneAndThreeThreads) {
    for (bool draft : {false, true}) {
        const auto one = Run(1, draft);
        const auto three = Run(3, draft);
        EXPECT_EQ(one.first, three.first) << draft;
        EXPECT_EQ(one.second, three.second) << draft;
        EXPECT_NE(one.second.find("Processing target 40 ...  OK \n"), std::string::npos);
        EXPECT_GT(std::count(one.first.begin(), one.first.end(), '\\'), 200);
    }
}

// A target that cannot be read stops the run at its turn: the targets before
// it are reported in order, whichever thread searched them.
TEST_F(ManyTargets, BadTargetStopsAtItsTurnOnEveryThreadCount) {
    p_.DNAFileList[25] = dir_.File("missing.fa");
    for (int threads : {1, 3}) {
        TKEFparameters p = p_;
        p.Threads = threads;
        p.ResultsFile = dir_.File("r.kef");
        std::ostringstream out;
        EXPECT_THROW(RunKef(probes_, p, out), IoError);
        const std::string printed = out.str();
        EXPECT_NE(printed.find("Processing target 25 ...  OK \n"), std::string::npos) << threads;
        EXPECT_EQ(printed.find("Processing target 26"), std::string::npos) << threads;
        EXPECT_FALSE(std::filesystem::exists(p.ResultsFile));
    }
}

TEST(DraftLengthTest, JoinedSequenceMustFitIn32Bits) {
    struct Case {
        std::int64_t length;
        TStrand strand;
        bool refused;
    };
    for (const Case &c :
         {Case{1073741823, TStrand::tsboth, false}, Case{1073741824, TStrand::tsboth, true},
          Case{2147483647, TStrand::tsDirect, false},
          Case{2147483647, TStrand::tsComplementary, false}}) {
        if (c.refused) {
            try {
                CheckDraftLength("big.fa", c.length, c.strand);
                ADD_FAILURE() << c.length;
            } catch (const InputError &e) {
                EXPECT_EQ(e.File(), "big.fa");
                EXPECT_NE(std::string(e.what()).find("2147483649 bases"), std::string::npos)
                    << e.what();
            }
        } else {
            EXPECT_NO_THROW(CheckDraftLength("big.fa", c.length, c.strand)) << c.length;
        }
    }
}

} // namespace
} // namespace quintrel
