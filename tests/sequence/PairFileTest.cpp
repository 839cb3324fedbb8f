// Tests of sequence/PairFile: primer-pair files as users write them, and the
// errors that name the line.
#include "sequence/PairFile.hpp"

#include "text/Errors.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <unistd.h>

namespace quintrel {
namespace {

namespace fs = std::filesystem;

class PairFileTest : public ::testing::Test {
protected:
    // Each test gets its own directory under the system temp path, named from the process id and
    // the current test's name, so two test processes or two tests do not write into one place; the
    // destructor removes it with everything in it.
    PairFileTest()
        : dir_(fs::temp_directory_path() /
               ("quintrel_pairfile_" + std::to_string(::getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name())) {
        fs::create_directories(dir_);
    }
    ~PairFileTest() override { fs::remove_all(dir_); }
    // Each call overwrites the same file, pairs.tsv, and returns its path; binary mode lets CR LF
    // in the text reach the file unchanged.
    std::string Write(const std::string &text) {
        std::ofstream(dir_ / "pairs.tsv", std::ios::binary) << text;
        return (dir_ / "pairs.tsv").string();
    }
    fs::path dir_;
};

TEST_F(PairFileTest, ReadsPairsAsWritten) {
    // Comments, empty lines, CR LF, blanks around fields, lower case, U and
    // IUPAC codes.
    const std::vector<TPrimerPair> pairs =
        ReadPairFile(Write("# 16S V4\r\n515F-806R\tGTGCCAGCMGCCGCGGTAA\t GGACTACHVGGGTWTCTAAT\r\n"
                           "\n toy \tacgUacgt\tnnACGT  \n"));
    ASSERT_EQ(pairs.size(), 2u);
    EXPECT_EQ(pairs[0].Name, "515F-806R");
    EXPECT_EQ(pairs[0].Forward, "GTGCCAGCMGCCGCGGTAA");
    EXPECT_EQ(pairs[0].Reverse, "GGACTACHVGGGTWTCTAAT");
    EXPECT_EQ(pairs[0].Line, 2);
    EXPECT_EQ(pairs[1].Name, "toy");
    // The forward primer "acgUacgt" comes back upper-cased with U read as T, and the blanks around
    // " toy " are dropped from the name.
    EXPECT_EQ(pairs[1].Forward, "ACGTACGT");
    EXPECT_EQ(pairs[1].Reverse, "NNACGT");
    EXPECT_EQ(pairs[1].Line, 4);
}

TEST_F(PairFileTest, BadLinesNameTheFileAndTheLine) {
    // Each case pairs a file text with the message expected right after the file path, starting
    // with ":line:" of the line at fault; a repeated name is reported at its second line and names
    // the first.
    const std::pair<std::string, std::string> cases[] = {
        {"a\tACGT\tACGT\nb\tACGT\n", ":2: a pair is name, forward primer and reverse primer "
                                     "separated by tabs; this line has 2 fields"},
        {"a ACGT ACGT\n", ":1: a pair is name, forward primer and reverse primer separated by "
                          "tabs; this line has 1 field"},
        {"a\tACGT\tACGT\tx\n", ":1: a pair is name, forward primer and reverse primer "
                               "separated by tabs; this line has 4 fields"},
        {"a\tACGT\t\n", ":1: the reverse primer is empty"},
        {"a\t \tACGT\n", ":1: the forward primer is empty"},
        {"\tACGT\tACGT\n", ":1: the pair has no name"},
        {"a\tACGT\tACGT\n\na\tAC\tGT\n", ":3: pair name \"a\" given twice (first at line 1)"},
        {"a\tACXT\tACGT\n", ":1: the forward primer has \"X\" at position 3, which is no base or "
                            "IUPAC code"},
        {"a\tACGT\tAC-T\n", ":1: the reverse primer has \"-\" at position 3, which is no base or "
                            "IUPAC code"},
    };
    for (const auto &[text, message] : cases) {
        // Write reuses one file, so each case replaces the previous one before it is read.
        const std::string file = Write(text);
        try {
            ReadPairFile(file);
            ADD_FAILURE() << "no error for " << text;
        } catch (const InputError &e) {
            EXPECT_EQ(std::string(e.what()), file + message) << text;
        }
    }
}

// An empty file and one holding only comments and empty lines are both InputError, while a path
// that does not exist is an IoError instead.
TEST_F(PairFileTest, AFileWithoutPairsIsRefused) {
    for (const std::string text : {"", "# only a comment\n\n"}) {
        const std::string file = Write(text);
        EXPECT_THROW(ReadPairFile(file), InputError) << text;
    }
    EXPECT_THROW(ReadPairFile((dir_ / "missing.tsv").string()), IoError);
}

} // namespace
} // namespace quintrel
