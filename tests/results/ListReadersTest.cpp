// Tests of results/ListReaders.
#include "results/ListReaders.hpp"

#include "cli/CliRun.hpp"
#include "text/Errors.hpp"

#include <gtest/gtest.h>

namespace quintrel {
namespace {

// Fixture that writes each test's input files into its own scratch directory.
class ListReadersTest : public ::testing::Test {
protected:
    // Returns the full path as a string, ready to store in a parameter field.
    std::string Write(const std::string &name, const std::string &text) {
        const auto file = dir_.Path() / name;
        testing::WriteText(file, text);
        return file.string();
    }
    testing::ScratchDir dir_{"list-readers"};
};

// Only lines with no characters are dropped. The line of two spaces and the trailing spaces of
// "b.fa  " are kept as they are, and a last line without a final newline is still read.
TEST_F(ListReadersTest, TargetListSkipsOnlyEmptyLines) {
    TTableparameters params;
    params.DNAListFileName = Write("targets.txt", "a.fa\n\n  \nb.fa  \n\nlast.fa");
    ReadDNAList(params);
    EXPECT_EQ(*params.DNAFileList, (TStringList{"a.fa", "  ", "b.fa  ", "last.fa"}));
    // Copies of the record share the list.
    TTableparameters copy = params;
    copy.DNAFileList->push_back("c.fa");
    EXPECT_EQ(params.DNAFileList->size(), 5u);
}

// Empty lines are kept as empty probes, so probe indices follow line order. The trailing "\n\n"
// yields one empty probe, not two.
TEST_F(ListReadersTest, ProbeFileKeepsEveryLine) {
    TTableparameters params;
    params.ProbeFile = Write("probes.txt", "ACGT\n\nXtitle\nacgtn\n\n");
    TProbes probes{"old"};
    EXPECT_THROW(ReadProbes(params, probes), InputError); // "title" is no probe
    params.ProbeFile = Write("probes.txt", "ACGT\n\nXGATX\nacgtn\n\n");
    // The probes start as {"old"}, and afterwards only the file's lines remain, so a read replaces
    // the list rather than appending to it.
    ReadProbes(params, probes);
    EXPECT_EQ(probes, (TProbes{"ACGT", "", "XGATX", "acgtn", ""}));
}

TEST_F(ListReadersTest, EmptyFilesAndLongLists) {
    TTableparameters params;
    params.DNAListFileName = Write("targets.txt", "");
    params.ProbeFile = Write("probes.txt", "");
    TProbes probes{"old"};
    ReadDNAList(params);
    ReadProbes(params, probes);
    EXPECT_TRUE(params.DNAFileList->empty());
    EXPECT_TRUE(probes.empty());

    std::string many;
    for (int i = 0; i < 1001; ++i) {
        // For i = 1000 the base-4 digits are 33220; least significant first, 0,2,2,3,3 give
        // "AGGTT", so the line is "AGGTTGATTACA". For i = 0 the line is just "GATTACA".
        for (int k = i; k > 0; k /= 4) // i in bases, least significant first
            many += "ACGT"[k % 4];
        many += "GATTACA\n";
    }
    params.ProbeFile = Write("many.txt", many);
    ReadProbes(params, probes);
    ASSERT_EQ(probes.size(), 1001u);
    EXPECT_EQ(probes[1000], "AGGTTGATTACA");
}

// The IoError carries the path exactly as given, plus the system's reason text.
TEST_F(ListReadersTest, MissingFilesNameTheFile) {
    TTableparameters params;
    params.DNAListFileName = (dir_.Path() / "absent.txt").string();
    try {
        ReadDNAList(params);
        FAIL() << "no error";
    } catch (const IoError &e) {
        EXPECT_EQ(e.File(), params.DNAListFileName);
        EXPECT_NE(e.Reason().find("No such file"), std::string::npos) << e.Reason();
    }
    params.ProbeFile = params.DNAListFileName;
    TProbes probes;
    EXPECT_THROW(ReadProbes(params, probes), IoError);
}

// In FASTA form a name is the header text up to the first space, a sequence split over lines is
// joined, and the names fill the third argument in probe order.
TEST_F(ListReadersTest, FastaProbeFileGivesSequencesAndNames) {
    TTableparameters params;
    params.ProbeFile =
        Write("probes.fa", ">EUB338 bacteria\nGCTGCCTCCC\nGTAGGAGT\n>NON338\nACTCC\n");
    TProbes probes{"old"};
    std::vector<std::string> names;
    ReadProbes(params, probes, &names);
    EXPECT_EQ(probes, (TProbes{"GCTGCCTCCCGTAGGAGT", "ACTCC"}));
    EXPECT_EQ(names, (std::vector<std::string>{"EUB338", "NON338"}));
}

} // namespace
} // namespace quintrel
