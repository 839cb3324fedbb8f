// kef and sorvel from the command line with inputs as users have them: gzip
// and refused target forms, FASTA probe files, paths with blanks.
#include "cli/CliRun.hpp"

#include <gtest/gtest.h>

#include <filesystem>

namespace quintrel {
namespace {

namespace fs = std::filesystem;
using testing::ReadText;
using testing::RunProgram;
using testing::WriteText;

// Folder holding the target and probe files that are copied into the scratch folders.
const fs::path kData = fs::path(QUINTREL_TEST_DIR) / "engine" / "data";

TEST(KefInputFormsTest, RefusedTargetFormsStopWithStatusOneAndNoOutputs) {
    testing::ScratchDir dir("kef-forms");
    fs::copy_file(kData / "multi_probes.fa", dir.Path() / "probes.fa");
    const std::pair<std::string, std::string> cases[] = {
        {std::string("BZh91AY&SY\x01", 11), "t.fa: bzip2 data, which is not read"},
        {std::string("\xfd"
                     "7zXZ\0\0",
                     7),
         "t.fa: xz data, which is not read"},
        {std::string("\x28\xb5\x2f\xfd\x24\0", 6), "t.fa: zstd data, which is not read"},
        {std::string(">a\nAC\0GT\n", 9), "t.fa:2: a NUL byte"},
    };
    // list.txt names t.fa again for every case, so each run reads that case's bytes.
    for (const auto &[bytes, message] : cases) {
        WriteText(dir.Path() / "t.fa", bytes);
        WriteText(dir.Path() / "list.txt", "t.fa\n");
        const testing::CliResult r =
            RunProgram("kef",
                       "-TARGETLIST list.txt -PROBEFILE probes.fa -RESULTSFILE r.kef "
                       "-SITESFILE s.tsv -BEDFILE s.bed",
                       dir.Path());
        EXPECT_EQ(r.status, 1) << message;
        // Standard error must start with the program name and then the file named for that form.
        EXPECT_EQ(r.err.rfind("kef: " + message, 0), 0u) << r.err;
        // No output of any kind may be created when a target is refused.
        for (const char *out : {"r.kef", "s.tsv", "s.bed"})
            EXPECT_FALSE(fs::exists(dir.Path() / out)) << out;
    }
}

TEST(KefInputFormsTest, NamedProbesAndPathsWithBlanksThroughKefAndSorvel) {
    testing::ScratchDir dir("kef-blanks");
    fs::create_directory(dir.Path() / "my genomes");
    fs::copy_file(kData / "multi_record.fa.gz", dir.Path() / "my genomes" / "two plasmids.fa.gz");
    fs::copy_file(kData / "multi_probes.fa", dir.Path() / "my probes.fa");
    // The list names the target relative to the working folder, not the list's own folder.
    WriteText(dir.Path() / "my genomes" / "list.txt", "my genomes/two plasmids.fa.gz\n");
    // The single quotes keep each path that contains a blank together as one argument.
    const testing::CliResult kef = RunProgram(
        "kef",
        "-TARGETLIST 'my genomes/list.txt' -PROBEFILE 'my probes.fa' -RESULTSFILE 'my run.kef' "
        "-SITESFILE 'my sites.tsv'",
        dir.Path());
    ASSERT_EQ(kef.status, 0) << kef.out << kef.err;
    // kef echoes each path back without the quotes.
    EXPECT_NE(kef.out.find("\n-TARGETLIST my genomes/list.txt ... OK\n-PROBEFILE my probes.fa "
                           "... OK\n-RESULTSFILE my run.kef ... OK\n"),
              std::string::npos)
        << kef.out;
    EXPECT_NE(kef.out.find("\n7 probes read ...\n"), std::string::npos);
    // The first data row, which begins right after the header's newline, must start with the
    // target path, the record name, probe index 0 and the probe name.
    EXPECT_EQ(ReadText(dir.Path() / "my sites.tsv")
                  .find("my genomes/two plasmids.fa.gz\t"
                        "lambda_head\t0\tlambda_start_plus\t"),
              ReadText(dir.Path() / "my sites.tsv").find('\n') + 1);

    // Sorvel reads kef's results file, the same probe file and the same target list, all under
    // paths with blanks.
    const testing::CliResult sorvel = RunProgram(
        "sorvel",
        "-KEFDATAFILE 'my run.kef' -PROBEFILE 'my probes.fa' -TARGETLIST 'my genomes/list.txt' "
        "-GLOBALFILE 'my table.csv' -SITESGLOBAL sites",
        dir.Path());
    ASSERT_EQ(sorvel.status, 0) << sorvel.out << sorvel.err;
    EXPECT_NE(sorvel.out.find("\n7 probes read ...\n"), std::string::npos);
    // The table keeps the probe sequences; the probe across two records has no site.
    EXPECT_EQ(ReadText(dir.Path() / "my table.csv"),
              "sequences,>lambda_head En,\nGGGCGGCGACCTCGCGGGTT,1,\nCTCTGGCATTCTTCAGTTCCTG,1,\n"
              "AATGCCAGAGGTGCATGCAT,0,\nTGGAAGTACATGCATGCAC,1,\nAATAAGACATCTCGATGG,1,\n"
              "CGCGCAGATGTGTGAGGCCA,1,\nATTAGCGAAGCCTGACCTCTG,1,\n");
}

TEST(KefInputFormsTest, BadFastaProbeFileStopsKefAndSorvel) {
    testing::ScratchDir dir("kef-bad-probes");
    fs::copy_file(kData / "lambda_2k.fa", dir.Path() / "t.fa");
    WriteText(dir.Path() / "list.txt", "t.fa\n");
    WriteText(dir.Path() / "probes.fa", ">EUB338\nGCTGCCTCCCGTAGGAGT\n>NON338\n>GAM42a\nGCCTT\n");
    // Sorvel gets an existing results file, so it stops because of the probe file and not because
    // of a missing kef file.
    WriteText(dir.Path() / "r.kef", "an earlier run\n");
    const testing::CliResult kef = RunProgram(
        "kef", "-TARGETLIST list.txt -PROBEFILE probes.fa -RESULTSFILE new.kef", dir.Path());
    const testing::CliResult sorvel = RunProgram(
        "sorvel", "-KEFDATAFILE r.kef -PROBEFILE probes.fa -TARGETLIST list.txt -GLOBALFILE g.csv",
        dir.Path());
    const std::string message = "probes.fa:3: probe \"NON338\" has no sequence\n";
    EXPECT_EQ(kef.status, 1);
    // Both programs must print the same message, each with its own name as prefix, and nothing
    // else on standard error.
    EXPECT_EQ(kef.err, "kef: " + message);
    EXPECT_EQ(sorvel.status, 1);
    EXPECT_EQ(sorvel.err, "sorvel: " + message);
    // Neither program may write its output file once the probe file is refused.
    EXPECT_FALSE(fs::exists(dir.Path() / "new.kef"));
    EXPECT_FALSE(fs::exists(dir.Path() / "g.csv"));
}

} // namespace
} // namespace quintrel
