// kef -DATABASE as a user meets it: what standard output says, the files it
// writes, and the refused inputs (status 1, the file and line named, no
// output left).
#include "EngineTestFiles.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <sys/wait.h>

namespace quintrel {
namespace {

using enginetest::ScratchDir;
using enginetest::Slurp;

// Exit status of one run, with what it printed on standard output and on standard error.
struct Outcome {
    int status;
    std::string out;
    std::string err;
};

// Runs kef through the shell in the scratch folder, with output redirected to files there.
// Standard input comes from /dev/null, so a run that reads standard input gets end of file at once
// instead of waiting.
Outcome Kef(const ScratchDir &dir, const std::string &arguments) {
    const std::string command = "cd " + dir.File("") + " && " + QUINTREL_BIN_DIR + "/kef " +
                                arguments + " >out.txt 2>err.txt </dev/null";
    const int raw = std::system(command.c_str());
    return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, Slurp(dir.File("out.txt")),
            Slurp(dir.File("err.txt"))};
}

// Three records: two of the in-group that EUB338 binds (one exactly, one with
// a mismatch), one of another group that it does not.
const char *const kDatabase = ">a1 Bacteria;Proteobacteria;Gamma\n"
                              "TTTTTACTCCTACGGGAGGCAGCTTTTT\n"
                              ">a2 Bacteria;Proteobacteria;Alpha\n"
                              "GGGGACTCCTACGGGTGGCAGCGGGGAAA\n"
                              ">b1 Archaea;Eury\n"
                              "ACGTACGTACGTACGTACGTACGTACGT\n";

// With one mismatch allowed, the exact in-group record and the mismatched one are both hit.
// Standard output states the in-group and out-group sizes, then one summary row per probe.
TEST(KefDatabaseCommandTest, CoverageSummaryAndMissedRecords) {
    ScratchDir dir;
    dir.Write("db.fa", kDatabase);
    dir.Write("probes.fa", ">EUB338\nGCTGCCTCCCGTAGGAGT\n");
    const Outcome o = Kef(dir, "-DATABASE db.fa -PROBEFILE probes.fa -MISMATCHES 1 "
                               "-COVERAGEFILE c.tsv -INGROUP 'Bacteria;Proteobacteria;Gamma' "
                               "-MISSEDFILE m.tsv");
    ASSERT_EQ(o.status, 0) << o.out << o.err;
    EXPECT_NE(o.out.find("In-group Bacteria;Proteobacteria;Gamma: 1 records; out-group: 2 records\n"
                         "probe_index\tprobe_name\tprobe\tin_0\tin_1\tin_covered\tin_coverage\t"
                         "out_0\tout_1\tout_hit\n"
                         "0\tEUB338\tGCTGCCTCCCGTAGGAGT\t1\t0\t1\t1.0000\t0\t1\t1\n"),
              std::string::npos)
        << o.out;
    // Rank 0 is the group "all"; rank n is each distinct lineage cut to its first n fields, sorted
    // by name within each rank. In the "all" row, 3 records give 1 exact hit and 1 hit with a
    // mismatch, so 2 are covered, and 2/3 prints as 0.6667.
    EXPECT_EQ(
        Slurp(dir.File("c.tsv")),
        "probe_index\tprobe_name\tprobe\trank\tgroup\trecords\thit_0\thit_1\tcovered\tcoverage\n"
        "0\tEUB338\tGCTGCCTCCCGTAGGAGT\t0\tall\t3\t1\t1\t2\t0.6667\n"
        "0\tEUB338\tGCTGCCTCCCGTAGGAGT\t1\tArchaea\t1\t0\t0\t0\t0.0000\n"
        "0\tEUB338\tGCTGCCTCCCGTAGGAGT\t1\tBacteria\t2\t1\t1\t2\t1.0000\n"
        "0\tEUB338\tGCTGCCTCCCGTAGGAGT\t2\tArchaea;Eury\t1\t0\t0\t0\t0.0000\n"
        "0\tEUB338\tGCTGCCTCCCGTAGGAGT\t2\tBacteria;Proteobacteria\t2\t1\t1\t2\t1.0000\n"
        "0\tEUB338\tGCTGCCTCCCGTAGGAGT\t3\tBacteria;Proteobacteria;Alpha\t1\t0\t1\t1\t1.0000\n"
        "0\tEUB338\tGCTGCCTCCCGTAGGAGT\t3\tBacteria;Proteobacteria;Gamma\t1\t1\t0\t1\t1.0000\n");
    // Only the header: no in-group record is missed.
    EXPECT_EQ(Slurp(dir.File("m.tsv")), "probe_index\tprobe_name\trecord\tlineage\n");
    // Allows no mismatch and sets the in-group to the whole Bacteria prefix. The record that needs
    // a mismatch is then the one missed, and it is listed with its lineage.
    const Outcome strict = Kef(dir, "-DATABASE db.fa -PROBEFILE probes.fa -MISMATCHES 0 "
                                    "-INGROUP Bacteria -MISSEDFILE m.tsv");
    ASSERT_EQ(strict.status, 0) << strict.out << strict.err;
    EXPECT_EQ(Slurp(dir.File("m.tsv")), "probe_index\tprobe_name\trecord\tlineage\n"
                                        "0\tEUB338\ta2\tBacteria;Proteobacteria;Alpha\n");
}

TEST(KefDatabaseCommandTest, RefusedInputsEndWithStatus1AndLeaveNoFile) {
    ScratchDir dir;
    dir.Write("probes.fa", ">EUB338\nGCTGCCTCCCGTAGGAGT\n");
    dir.Write("db.fa", kDatabase);
    // Pairs of a -DATABASE option, with an optional -TAXONOMY, and the start of the expected
    // standard error.
    const std::pair<std::string, std::string> cases[] = {
        {"-DATABASE packed.fa", "kef: packed.fa: gzip data holding "},
        {"-DATABASE empty.fa", "kef: empty.fa: the database is empty"},
        {"-DATABASE notes.txt", "kef: notes.txt:1: not a FASTA database"},
        {"-DATABASE db.fa -TAXONOMY other.tsv", "kef: other.tsv: the taxonomy map names no record"},
        {"-DATABASE db.fa -TAXONOMY bad.tsv", "kef: bad.tsv:2: a taxonomy map line needs"},
    };
    // The input files are written before the loop. Each case reads its own file and leaves the
    // others unchanged.
    dir.Write("empty.fa", "");
    dir.Write("notes.txt", "probe notes\nACGT\n");
    dir.Write("other.tsv", "x1\tBacteria\n");
    dir.Write("bad.tsv", "a1\tBacteria\na2 Bacteria\n");
    // Builds gzip-compressed bytes with the shell's gzip. The expected message is checked only up
    // to "holding", so what the compressed data holds is not fixed here.
    std::system(("printf 'BZh91AY' | gzip > " + dir.File("packed.fa")).c_str());
    for (const auto &[database, message] : cases) {
        const Outcome o = Kef(dir, database + " -PROBEFILE probes.fa -COVERAGEFILE c.tsv "
                                              "-RESULTSFILE r.kef");
        EXPECT_EQ(o.status, 1) << database;
        // Each refusal must begin standard error with the named file, and with the line number
        // where the case gives one.
        EXPECT_EQ(o.err.rfind(message, 0), 0u) << o.err;
        // A refused run must leave neither the coverage file nor the results file behind.
        EXPECT_FALSE(std::filesystem::exists(dir.File("c.tsv"))) << database;
        EXPECT_FALSE(std::filesystem::exists(dir.File("r.kef"))) << database;
    }
}

} // namespace
} // namespace quintrel
