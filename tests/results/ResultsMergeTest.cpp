// Tests of results/ResultsMerge through kef -MERGE: shards made by kef runs
// over parts of one target list must merge to the bytes of one run over the
// whole list, and every shard that does not belong is refused with nothing
// written.
#include "cli/CliRun.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace quintrel {
namespace {

namespace fs = std::filesystem;
using testing::CliResult;
using testing::ReadText;
using testing::RunProgram;
using testing::ScratchDir;
using testing::WriteText;

// Every example input is copied or read from the source tree's examples folder, so the scratch
// directory holds only what the fixture writes.
const fs::path kExamples = fs::path(QUINTREL_SOURCE_DIR) / "examples";

// Five targets over four parts: two, one that no probe hits, none, two. The
// probes are the examples' without the sentinels, which would give every
// block a line.
class MergeTest : public ::testing::Test {
protected:
    // Builds the scratch inputs once per test: four part lists, their concatenation all.txt, and a
    // probe file.
    MergeTest() : dir_("results_merge") {
        fs::create_directories(Dir() / "targets");
        for (const char *name : {"lambda_phage.fa", "fin_whale_mito.fa", "pax6_cdna.fa"})
            fs::copy_file(kExamples / "targets" / name, Dir() / "targets" / name);
        // Fourteen bases; its part list makes a shard whose block has a title and length but no
        // site lines.
        WriteText(Dir() / "targets/tiny.fa", ">tiny target\nACGTACGTACGTAC\n");
        std::string probes;
        // Lines drops empty lines, so line[0] always exists here.
        for (const std::string &line : Lines(ReadText(kExamples / "probes.txt")))
            if (line[0] != 'X' && line[0] != 'E')
                probes += line + "\n";
        WriteText(Dir() / "probes.txt", probes);
        // Part 2 is empty, a run over no targets; part 3 names lambda_phage again, so all.txt
        // holds five entries with one file twice.
        const std::vector<std::string> parts = {
            "targets/lambda_phage.fa\ntargets/fin_whale_mito.fa\n", "targets/tiny.fa\n", "",
            "targets/pax6_cdna.fa\ntargets/lambda_phage.fa\n"};
        // The parts are joined in index order, so one run over all.txt sees the targets in the
        // same order as shards 0 to 3 merged in that order.
        std::string all;
        for (std::size_t i = 0; i < parts.size(); ++i) {
            WriteText(Dir() / ("part" + std::to_string(i) + ".txt"), parts[i]);
            all += parts[i];
        }
        WriteText(Dir() / "all.txt", all);
    }

    // Every relative path in the tests resolves against this directory, since kef runs with it as
    // working directory.
    const fs::path &Dir() const { return dir_.Path(); }

    static std::vector<std::string> Lines(const std::string &text) {
        std::vector<std::string> lines;
        std::size_t start = 0;
        // Only text that ends in a newline is returned, and empty lines are skipped: "a\n\nb"
        // gives just {"a"}.
        for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
            if (end > start)
                lines.push_back(text.substr(start, end - start));
        return lines;
    }

    // Runs the kef program inside Dir(), so file names in args are relative to the scratch
    // directory.
    CliResult Kef(const std::string &args) const { return RunProgram("kef", args, Dir()); }

    // Runs kef over `list` into `results`; the run must succeed.
    void Search(const std::string &list, const std::string &results,
                const std::string &options = "", const std::string &probes = "probes.txt") const {
        // Options go last; with none the command ends in a blank, which the run must accept.
        const CliResult r = Kef("-TARGETLIST " + list + " -PROBEFILE " + probes + " -RESULTSFILE " +
                                results + " " + options);
        // An ASSERT in a helper returns only from Search; gtest still marks the test failed.
        ASSERT_EQ(r.status, 0) << r.out << r.err;
    }

    // Writes one shard per line to shards.txt and merges into merged.kef; a line may carry
    // tab-separated table and BED names after the results file.
    CliResult Merge(const std::vector<std::string> &shardLines, const std::string &extra = "") {
        std::string list;
        for (const std::string &line : shardLines)
            list += line + "\n";
        WriteText(Dir() / "shards.txt", list);
        return Kef("-MERGE shards.txt -RESULTSFILE merged.kef " + extra);
    }

private:
    ScratchDir dir_;
};

// Four option sets, each rerun from scratch; every pass overwrites single.kef and part0 to
// part3.kef.
TEST_F(MergeTest, ShardsMergeToTheBytesOfOneRun) {
    // The short header, the 12-line box (no sites written) and other options.
    for (const std::string options :
         {"", "-FORMAT DETAILED", "-ALLOWED NONE", "-STRAND direct -MISMATCHES 1"}) {
        SCOPED_TRACE(options);
        Search("all.txt", "single.kef", options);
        std::vector<std::string> shards;
        for (int i = 0; i < 4; ++i) {
            shards.push_back("part" + std::to_string(i) + ".kef");
            Search("part" + std::to_string(i) + ".txt", shards.back(), options);
        }
        // The tiny target's shard is a block without site lines.
        ASSERT_EQ(Lines(ReadText(Dir() / "part1.kef")).back(), "targets/tiny.fa");
        const CliResult r = Merge(shards);
        ASSERT_EQ(r.status, 0) << r.out << r.err;
        // Four files and five targets: the duplicated lambda_phage entry counts twice.
        EXPECT_NE(r.out.find("4 results files merged: 5 target sequences...\n"), std::string::npos)
            << r.out;
        // Byte equality: the merged header must carry the summed counts and the same option lines
        // as the single run.
        EXPECT_EQ(ReadText(Dir() / "merged.kef"), ReadText(Dir() / "single.kef"));
    }
}

// One bad shard to merge after first.kef; message is a substring expected in the error output.
struct Refusal {
    const char *what;
    std::function<std::string(const std::string &)> shard; // from a good second shard
    const char *message;
};

TEST_F(MergeTest, ShardsThatDoNotBelongAreRefusedWithNothingWritten) {
    Search("part0.txt", "first.kef");
    Search("part3.txt", "second.kef");
    Search("part3.txt", "detailed.kef", "-FORMAT DETAILED");
    Search("part3.txt", "mismatches.kef", "-MISMATCHES 1");
    Search("part3.txt", "none.kef", "-ALLOWED NONE");
    // Same probes under another name; the header records the probe file name, so the shard must
    // still be refused.
    fs::copy_file(Dir() / "probes.txt", Dir() / "probes2.txt");
    Search("part3.txt", "renamed.kef", "", "probes2.txt");
    // One more probe makes the header count 14 against 13.
    WriteText(Dir() / "more.txt", ReadText(Dir() / "probes.txt") + "ACGTACGTACGTACGTACGT\n");
    Search("part3.txt", "more.kef", "", "more.txt");
    // The made cases ignore the text they get and return a prepared file.
    const auto made = [this](const char *file) {
        return [this, file](const std::string &) { return ReadText(Dir() / file); };
    };
    // Replaces the first occurrence only; from must occur, since std::string::replace throws
    // std::out_of_range when find returns npos.
    const auto replace = [](const std::string &from, const std::string &to) {
        return
            [from, to](std::string text) { return text.replace(text.find(from), from.size(), to); };
    };
    // Messages with ":N:" name the line of bad.kef where the fault was found.
    const Refusal cases[] = {
        {"other form", made("detailed.kef"),
         "is in the detailed form, first.kef in the compressed"},
        {"other option", made("mismatches.kef"),
         ":9: the number of mismatches differs from first.kef: \"1\" against \"2\""},
        {"other rule line", made("none.kef"), ":12: the mismatch rule differs from first.kef"},
        {"other probe file", made("renamed.kef"),
         ":8: the probe file differs from first.kef: \"probes2.txt\" against \"probes.txt\""},
        {"other probe count", made("more.kef"),
         ":7: the number of probes differs from first.kef: \"14\" against \"13\""},
        {"last line cut", [](const std::string &t) { return t.substr(0, t.size() - 4); },
         "its last line is cut short"},
        {"block missing", replace("sequences = 2", "sequences = 3"),
         "holds 2 target blocks, its header counts 3"},
        {"block too many", replace("sequences = 2", "sequences = 1"),
         "holds 2 target blocks, its header counts 1"},
        {"header cut", [](const std::string &t) { return t.substr(0, t.find("# Strand")); },
         "it ends inside its header"},
        {"empty", [](const std::string &) { return std::string(); }, "it ends inside its header"},
        {"no results file", [](const std::string &) { return ">seq\nACGT\n"; },
         ":1: not a complete results file: its first line is neither"},
        {"length line lost", replace("\n1698\n", "\n"), "expected the length of a target"},
        {"probe out of order", replace("\n1\\0\\", "\n1\\20\\"),
         "probe index 20 out of order or past the 13 probes"},
        {"block ends early",
         [](const std::string &t) { return t.substr(0, t.rfind("targets/lambda")); },
         "it ends inside a target block"},
    };
    for (const Refusal &c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts again from the untouched second.kef text.
        WriteText(Dir() / "bad.kef", c.shard(ReadText(Dir() / "second.kef")));
        // A prior merged.kef must survive a refusal unchanged, so nothing is written before every
        // shard is checked.
        WriteText(Dir() / "merged.kef", "kept\n");
        const CliResult r = Merge({"first.kef", "bad.kef"});
        EXPECT_EQ(r.status, 1);
        // rfind at position 0 tests that the error starts with the shard's name.
        EXPECT_EQ(r.err.rfind("kef: bad.kef", 0), 0u) << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_EQ(ReadText(Dir() / "merged.kef"), "kept\n");
    }
    // With no merged.kef present, the missing shard must not create one.
    fs::remove(Dir() / "merged.kef");
    const CliResult missing = Merge({"first.kef", "absent.kef"});
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.err.rfind("kef: absent.kef: ", 0), 0u) << missing.err;
    EXPECT_FALSE(fs::exists(Dir() / "merged.kef"));
}

// Sites tables keep the first shard's header line once; BED files have none.
TEST_F(MergeTest, SitesTablesAndBedFilesAreJoinedInShardOrder) {
    // Part 3 is not needed: three shards suffice to show order and a header-only middle.
    for (int i = 0; i < 3; ++i)
        Search("part" + std::to_string(i) + ".txt", "part" + std::to_string(i) + ".kef");
    const std::string header = "target_file\trecord\tprobe_index\tstart\n";
    WriteText(Dir() / "s0.tsv", header + "a.fa\ta\t0\t5\na.fa\ta\t2\t9\n");
    // Header only: the tiny target's shard has no sites, yet its table still needs the header.
    WriteText(Dir() / "s1.tsv", header);
    WriteText(Dir() / "s2.tsv", header + "c.fa\tc\t1\t7\n");
    WriteText(Dir() / "b0.bed", "a\t4\t24\t0\t0\t+\na\t8\t28\t2\t1\t-\n");
    WriteText(Dir() / "b1.bed", "");
    WriteText(Dir() / "b2.bed", "c\t6\t26\t1\t0\t+\n");
    const std::vector<std::string> shards = {
        "part0.kef\ts0.tsv\tb0.bed", "part1.kef\ts1.tsv\tb1.bed", "part2.kef\ts2.tsv\tb2.bed"};
    // The merged table keeps s0.tsv's header once, and empty b1.bed adds nothing.
    const CliResult r = Merge(shards, "-SITESFILE merged.tsv -BEDFILE merged.bed");
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(ReadText(Dir() / "merged.tsv"),
              header + "a.fa\ta\t0\t5\na.fa\ta\t2\t9\nc.fa\tc\t1\t7\n");
    EXPECT_EQ(ReadText(Dir() / "merged.bed"),
              "a\t4\t24\t0\t0\t+\na\t8\t28\t2\t1\t-\nc\t6\t26\t1\t0\t+\n");

    struct TableRefusal {
        const char *file;
        std::string content;
        std::string shardLine;
        const char *message;
    };
    // Cases: another header, no header, a row without its line end, a cut BED row, and a shard
    // line naming no table while -SITESFILE is given.
    const TableRefusal cases[] = {
        {"s1.tsv", "target_file\trecord\n", shards[1],
         "s1.tsv:1: the header line differs from s0.tsv"},
        {"s1.tsv", "a.fa\ta\t0\t5\n", shards[1], "s1.tsv:1: not a sites table"},
        {"s1.tsv", header + "a.fa\ta\t0", shards[1], "s1.tsv:2: not a complete sites table"},
        {"b1.bed", "a\t4\t24", shards[1], "b1.bed:1: not a complete BED file"},
        {"s1.tsv", header, "part1.kef", "part1.kef: the shard list names no sites table for it"},
    };
    for (const TableRefusal &c : cases) {
        SCOPED_TRACE(c.message);
        // Kept to restore the file after the case, so each case changes one file only.
        const std::string good = ReadText(Dir() / c.file);
        WriteText(Dir() / c.file, c.content);
        // Outputs are removed first so that any file present afterwards was written by the refused
        // merge.
        fs::remove(Dir() / "merged.kef");
        fs::remove(Dir() / "merged.tsv");
        fs::remove(Dir() / "merged.bed");
        const CliResult bad =
            Merge({shards[0], c.shardLine, shards[2]}, "-SITESFILE merged.tsv -BEDFILE merged.bed");
        EXPECT_EQ(bad.status, 1);
        EXPECT_NE(bad.err.find(c.message), std::string::npos) << bad.err;
        for (const char *out : {"merged.kef", "merged.tsv", "merged.bed"})
            EXPECT_FALSE(fs::exists(Dir() / out)) << out;
        WriteText(Dir() / c.file, good);
    }
}

} // namespace
} // namespace quintrel
