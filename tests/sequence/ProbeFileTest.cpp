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
    // Each test gets its own temp directory from the process id and test name, removed when the
    // test ends.
    ProbeFileTest()
        : dir_(fs::temp_directory_path() /
               ("quintrel_probefile_" + std::to_string(::getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name())) {
        fs::create_directories(dir_);
    }
    ~ProbeFileTest() override { fs::remove_all(dir_); }
    // Each call replaces the file "probes" and returns its path; binary mode keeps the CR bytes
    // the cases rely on.
    std::string Write(const std::string &text) {
        std::ofstream(dir_ / "probes", std::ios::binary) << text;
        return (dir_ / "probes").string();
    }
    fs::path dir_;
};

TEST_F(ProbeFileTest, PlainListKeepsEveryLine) {
    // Case is kept; codes and markers are probes like any other.
    const TProbeFile p = ReadProbeFile(Write("ACGT\r\n\nXGATX\nacgtN\n\n"));
    // In a plain list every line is a probe, empty lines included, so five sequences come back;
    // the CR before LF is dropped, and Names holds five empty strings since nothing is named.
    EXPECT_FALSE(p.Named);
    EXPECT_EQ(p.Sequences, (std::vector<std::string>{"ACGT", "", "XGATX", "acgtN", ""}));
    EXPECT_EQ(p.Names, std::vector<std::string>(5));
}

// Bases and IUPAC codes in either case are probes; marker probes ("X" or "E"
// first) may hold "X" after it. Any other character is refused, naming the
// file, the line and the column.
TEST_F(ProbeFileTest, LettersOtherThanCodesAreRefused) {
    const std::string accepted = "ACGTRYSWKMBDHVN\nacgtryswkmbdhvn\nXACGTX\nEACGT\nXXXX\n";
    // Five lines give five probes: all codes in upper and lower case, the marker probes XACGTX and
    // EACGT, and XXXX.
    EXPECT_EQ(ReadProbeFile(Write(accepted)).Sequences.size(), 5u);
    // In FASTA a record's lines are joined before the check, so "XGAT" and "XX" make "XGATXX",
    // whose inner X is accepted because the record starts with X.
    EXPECT_EQ(ReadProbeFile(Write(">p\nAGAGTTTGATCMTGGCTCAG\n>q\nXGAT\nXX\n")).Sequences,
              (std::vector<std::string>{"AGAGTTTGATCMTGGCTCAG", "XGATXX"}));
    const struct {
        std::string text;
        long line;
        const char *what;
    } cases[] = {
        {"AAGTTGATGCAGATCAATT1\n", 1, "letter \"1\" at column 20"},
        {"ACGT\nAC GT\n", 2, "blank at column 3"},
        {"ACGT\nACGT \n", 2, "blank at column 5"},
        {"ACGT\tA\n", 1, "tab at column 5"},
        {"ACGT\nAC\x01GT\n", 2, "byte 0x01 at column 3"},
        {"ACGT\n>title\n", 2, "letter \">\" at column 1"},
        {"ACGT\nACXGT\n", 2, "letter \"X\" at column 3"},
        {"ACGT\nxACGT\n", 2, "letter \"x\" at column 1"},
        {"ACGT\nACGU\n", 2, "letter \"U\" at column 4"},
        {"AC\rGT\n", 1, "carriage return at column 3"},
        {">p\nACGT\n  ACIGT\n", 3, "letter \"I\" at column 5"},
        {">p\n  ACGT\n>q\nGGx\n", 4, "letter \"x\" at column 3"},
        {">p\nXACGT\nGGXA\n>q\nGGX\n", 5, "letter \"X\" at column 3"},
    };
    for (const auto &c : cases) {
        // In the last case record q is "GGX": X is refused there at column 3 even though record p
        // before it holds markers, since only a probe starting with X or E may hold X.
        const std::string file = Write(c.text);
        try {
            ReadProbeFile(file);
            ADD_FAILURE() << c.text;
        } catch (const InputError &e) {
            EXPECT_EQ(e.File(), file);
            EXPECT_EQ(e.Line(), c.line) << c.text;
            // InputError gives file, line and reason apart; the reason is "probe " plus the
            // description plus one fixed sentence listing the accepted letters.
            EXPECT_EQ(e.Reason(), std::string("probe ") + c.what +
                                      " is neither a base (A C G T) nor an IUPAC code "
                                      "(R Y S W K M B D H V N)")
                << c.text;
        }
    }
}

TEST_F(ProbeFileTest, FastaGivesNamesAndJoinedSequences) {
    // Empty and CR-only lines before the first header are skipped; a name is the header text after
    // ">" up to the first blank or tab; sequence lines lose blanks and CR at either end and are
    // joined, case kept; the last record needs no final newline.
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
    // The line named is the header of the record at fault: an empty record at its own header, a
    // repeated name at its second header, a blank name at its header.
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
