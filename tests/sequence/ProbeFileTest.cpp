// Tests of sequence/ProbeFile: plain lists and FASTA probe files.
#include "sequence/ProbeFile.hpp"

#include "text/Errors.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <unistd.h>

namespace quintrel {
namespace {

namespace fs = std::filesystem;

class ProbeFileTest : public ::testing::Test {
protected:
    ProbeFileTest()
        : dir_(fs::temp_directory_path() /
               ("quintrel_probefile_" + std::to_string(::getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name())) {
        fs::create_directories(dir_);
    }
    ~ProbeFileTest() override { fs::remove_all(dir_); }
    std::string Write(const std::string &text) {
        std::ofstream(dir_ / "probes", std::ios::binary) << text;
        return (dir_ / "probes").string();
    }
    fs::path dir_;
};

TEST_F(ProbeFileTest, PlainListKeepsEveryLine) {
    // A ">" that is not on the first non-empty line is a probe like any other.
    const TProbeFile p = ReadProbeFile(Write("ACGT\r\n\n>title\nacgt \n\n"));
    EXPECT_FALSE(p.Named);
    EXPECT_EQ(p.Sequences, (std::vector<std::string>{"ACGT", "", ">title", "acgt ", ""}));
    EXPECT_EQ(p.Names, std::vector<std::string>(5));
}

TEST_F(ProbeFileTest, FastaGivesNamesAndJoinedSequences) {
    const TProbeFile p = ReadProbeFile(Write("\n\r\n>EUB338 bacteria, Amann 1990\r\n"
                                             "GCTGCCTCCC\r\n  GTAGGAGT \n\n"
                                             ">NON338\nactcctacgggaggcagc\n"
                                             ">27F\tprimer\nAGAGTTTGATCMTGGCTCAG"));
    EXPECT_TRUE(p.Named);
    EXPECT_EQ(p.Names, (std::vector<std::string>{"EUB338", "NON338", "27F"}));
    EXPECT_EQ(p.Sequences, (std::vector<std::string>{"GCTGCCTCCCGTAGGAGT", "actcctacgggaggcagc",
                                                     "AGAGTTTGATCMTGGCTCAG"}));
}

TEST_F(ProbeFileTest, BadFastaRecordsNameFileAndLine) {
    const std::pair<std::string, long> cases[] = {
        {">a\nACGT\n>b\n\n>c\nTTTT\n", 3}, // no sequence before the next record
        {">a\nACGT\n>b\n  \n", 3},         // none before the end
        {">a\nACGT\n>b\nGG\n>a\nCC\n", 5}, // a name given twice
        {">a\nACGT\n>  \nGG\n", 3},        // no name
    };
    for (const auto &[text, line] : cases) {
        const std::string file = Write(text);
        try {
            ReadProbeFile(file);
            ADD_FAILURE() << text;
        } catch (const InputError &e) {
            EXPECT_EQ(e.File(), file);
            EXPECT_EQ(e.Line(), line) << text;
        }
    }
}

} // namespace
} // namespace quintrel
