// Tests of sequence/DnaSequence.
#include "sequence/DnaSequence.hpp"

#include "text/Errors.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include <unistd.h>

namespace quintrel {
namespace {

namespace fs = std::filesystem;
using dnaclass::TStrand;

// Exercises Tdnaclass end to end: cached base counts, 1-based base access, complement and base-set
// tables, sections of linear and circular molecules, ambiguity-aware search, molecular weight,
// which fields each setter resets, FASTA loading and saving, and the 2^31-character limit. Table
// cases use gtest value parameters with an operator<< so a failure names its case. File tests
// derive from ScratchDir for a private empty folder and compare bytes against golden files through
// the binary-mode Slurp and Spit helpers.
std::string Repeat(const std::string &unit, std::size_t n) {
    std::string s;
    while (s.size() < n)
        s += unit;
    // Whole units are appended until the string reaches n, then cut to exactly n characters, so
    // Repeat("ACGT", 81) is twenty units plus one trailing 'A'.
    return s.substr(0, n);
}

std::string Slurp(const fs::path &p) {
    // Binary mode keeps CR and LF bytes exactly as stored, so comparisons see the real line
    // endings.
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void Spit(const fs::path &p, const std::string &text) {
    std::ofstream out(p, std::ios::binary);
    out << text;
}

// QUINTREL_TEST_DIR must be defined by the build; fixtures holds input FASTA files and golden
// holds expected save output.
const fs::path kFixtures = fs::path(QUINTREL_TEST_DIR) / "sequence" / "fixtures";
const fs::path kGolden = fs::path(QUINTREL_TEST_DIR) / "sequence" / "golden";

// A fresh scratch folder per test, removed afterwards.
class ScratchDir : public ::testing::Test {
protected:
    void SetUp() override {
        const auto *info = ::testing::UnitTest::GetInstance()->current_test_info();
        // Suite name, test name and process id make the folder unique per test and per run, so
        // concurrent test processes never share one.
        std::string name = std::string("quintrel_seq_") + info->test_suite_name() + "_" +
                           info->name() + "_" + std::to_string(::getpid());
        // Parameterized suite and test names contain '/', which would otherwise create nested
        // folders.
        for (char &c : name)
            if (c == '/')
                c = '_';
        dir_ = fs::temp_directory_path() / name;
        // Removing first clears anything left by an earlier run that did not reach TearDown.
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }
    fs::path dir_;
};

// --- composition ---------------------------------------------------------

struct CompositionCase {
    const char *seq;
    int a, c, g, t, other;
};

std::ostream &operator<<(std::ostream &o, const CompositionCase &k) {
    return o << k.seq;
}

class CompositionTest : public ::testing::TestWithParam<CompositionCase> {};

// Only upper-case A, C, G and T count as bases; lower case, N, ambiguity codes, blanks and
// punctuation all go to the other count, so "AAT-_ RYx" has six others.
TEST_P(CompositionTest, CountsUpperCaseBasesAndEverythingElse) {
    const auto &k = GetParam();
    Tdnaclass d;
    d.SetSequence(k.seq);
    EXPECT_EQ(d.GetAContent(), k.a);
    EXPECT_EQ(d.GetCContent(), k.c);
    EXPECT_EQ(d.GetGContent(), k.g);
    EXPECT_EQ(d.GetTContent(), k.t);
    EXPECT_EQ(d.GetOtherBases(), k.other);
    EXPECT_EQ(d.GetATContent(), k.a + k.t);
    EXPECT_EQ(d.GetGCContent(), k.g + k.c);
}

INSTANTIATE_TEST_SUITE_P(Cases, CompositionTest,
                         ::testing::Values(CompositionCase{"ACGTN", 1, 1, 1, 1, 1},
                                           CompositionCase{"acgt", 0, 0, 0, 0, 4},
                                           CompositionCase{"", 0, 0, 0, 0, 0},
                                           CompositionCase{"AAT-_ RYx", 2, 0, 0, 1, 6},
                                           CompositionCase{"GGGCCC", 0, 3, 3, 0, 0}));

TEST(DNAclassTest, CompositionCacheFollowsSetSequenceButNotEdits) {
    Tdnaclass d;
    d.SetSequence("AAAA");
    EXPECT_EQ(d.GetAContent(), 4);
    // Positions are 1-based: ChangeBase('G', 1) replaces the first base and AddBase appends,
    // giving GAAAC, yet neither updates the counts SetSequence computed.
    d.ChangeBase('G', 1);
    d.AddBase('C');
    EXPECT_EQ(d.Sequence(), "GAAAC");
    EXPECT_EQ(d.GetAContent(), 4); // edits keep the cached counts
    EXPECT_EQ(d.GetCContent(), 0);
    d.SetSequence("CC");
    EXPECT_EQ(d.GetAContent(), 0);
    EXPECT_EQ(d.GetCContent(), 2);
}

// --- single bases, sets and complements -------------------------------------

TEST(DNAclassTest, GiveBaseAndChangeBaseStayInsideTheSequence) {
    Tdnaclass d;
    d.SetSequence("ACG");
    EXPECT_EQ(d.GiveBase(1), 'A');
    EXPECT_EQ(d.GiveBase(3), 'G');
    // Position 0, positions past the length and negative ones all return the NUL character.
    EXPECT_EQ(d.GiveBase(0), '\0');
    EXPECT_EQ(d.GiveBase(4), '\0');
    EXPECT_EQ(d.GiveBase(-7), '\0');
    // Writes at 0 and 4 are ignored without growing the sequence; only position 2 changes.
    d.ChangeBase('T', 0);
    d.ChangeBase('T', 4);
    d.ChangeBase('T', 2);
    EXPECT_EQ(d.Sequence(), "ATG");
    EXPECT_EQ(d.GetDNALength(), 3);
}

TEST(DNAclassTest, ComplementTableCoversEveryCodeAndNothingElse) {
    Tdnaclass d;
    // Pairs are A/T, C/G, R/Y, K/M, B/V and D/H, while S, W, N and '_' map to themselves.
    const std::string from = "ACGTRYKMBVDHSWN_";
    const std::string to = "TGCAYRMKVBHDSWN_";
    for (std::size_t i = 0; i < from.size(); ++i)
        EXPECT_EQ(d.GetBaseComplementary(from[i]), to[i]) << from[i];
    // The explicit length keeps the final NUL in the string; lower case, U, unknown letters,
    // punctuation and NUL all map to 'X'.
    for (char c : std::string("acgtnUXZ-. \0", 12))
        EXPECT_EQ(d.GetBaseComplementary(c), 'X') << int(c);
}

TEST(DNAclassTest, BaseSetsAreTheIupacCodes) {
    Tdnaclass d;
    struct {
        char code;
        const char *bases;
    } cases[] = {{'A', "A"},    {'T', "T"},  {'R', "AG"},  {'Y', "CT"},  {'S', "CG"},  {'W', "AT"},
                 {'K', "GT"},   {'M', "AC"}, {'B', "CGT"}, {'D', "AGT"}, {'H', "ACT"}, {'V', "ACG"},
                 {'N', "ACGT"}, {'_', "_"},  {'a', ""},    {'U', ""},    {'X', ""},    {'-', ""}};
    // Each code maps to the set of plain bases it stands for, indexed by character; '_' stands
    // only for itself, and lower case, U, X and '-' give an empty set.
    for (const auto &k : cases) {
        TBases expected;
        for (const char *p = k.bases; *p; ++p)
            expected.set(static_cast<unsigned char>(*p));
        EXPECT_EQ(d.GetBases(k.code), expected) << k.code;
    }
}

// --- sections --------------------------------------------------------------

struct SectionCase {
    const char *seq;
    TShapeMol shape;
    int position, length;
    const char *section, *complement, *inverse;
};

std::ostream &operator<<(std::ostream &o, const SectionCase &k) {
    return o << k.seq << " @" << k.position << "+" << k.length;
}

class SectionTest : public ::testing::TestWithParam<SectionCase> {};

// GetSection and GetComplementarySection both set IndexDNA to the requested position; resetting it
// to 99 between calls shows the value comes from each call.
TEST_P(SectionTest, PlainReversedAndReverseComplemented) {
    const auto &k = GetParam();
    Tdnaclass d;
    d.SetSequence(k.seq);
    d.SetShapeMol(k.shape);
    EXPECT_EQ(d.GetSection(k.position, k.length), k.section);
    EXPECT_EQ(d.IndexDNA(), k.position);
    d.SetIndexDNA(99);
    // The complementary section is read in reverse, so AACG from 1 for 4 gives CGTT, the same
    // string GetInvComplementarySection returns; GetInvSection only reverses, giving GCAA.
    EXPECT_EQ(d.GetComplementarySection(k.position, k.length), k.complement);
    EXPECT_EQ(d.IndexDNA(), k.position);
    EXPECT_EQ(d.GetInvComplementarySection(k.position, k.length), k.complement);
    d.SetIndexDNA(99);
    EXPECT_EQ(d.GetInvSection(k.position, k.length), k.inverse);
    EXPECT_EQ(d.IndexDNA(), k.position);
}

constexpr TShapeMol kLin = TShapeMol::linear;
constexpr TShapeMol kCirc = TShapeMol::circular;

// A linear molecule gives an empty string when any part falls outside 1..L; a circular one brings
// the position into range, so with L = 6 position 0 is base 6, -1 is base 5 and 8 is base 2, and
// ACGT from 3 for 9 yields the two bases to the end plus one full copy. Non-positive lengths and
// an empty sequence give empty strings, and non-codes complement to 'X' while N stays N.
INSTANTIATE_TEST_SUITE_P(
    Cases, SectionTest,
    ::testing::Values(
        SectionCase{"AACG", kLin, 1, 4, "AACG", "CGTT", "GCAA"},
        SectionCase{"AACG", kLin, 2, 2, "AC", "GT", "CA"},
        SectionCase{"ACGTTG", kLin, 5, 4, "", "", ""},              // runs past the end
        SectionCase{"ACGTTG", kCirc, 5, 4, "TGAC", "GTCA", "CAGT"}, // wraps round
        SectionCase{"ACGTTG", kCirc, 6, 1, "G", "C", "G"},
        SectionCase{"ACGTTG", kLin, 0, 2, "", "", ""},
        SectionCase{"ACGTTG", kCirc, 0, 2, "GA", "TC", "AG"}, // starts before the origin
        SectionCase{"ACGTTG", kCirc, -1, 3, "TGA", "TCA", "AGT"},
        SectionCase{"ACGTTG", kCirc, 8, 2, "CG", "CG", "GC"}, // taken modulo the length
        SectionCase{"ACGTTG", kLin, 7, 1, "", "", ""},
        SectionCase{"ACGT", kCirc, 3, 9, "GTACGT", "ACGTAC", "TGCATG"}, // once round at most
        SectionCase{"ACGT", kLin, 2, 0, "", "", ""}, SectionCase{"ACGT", kCirc, 2, -3, "", "", ""},
        SectionCase{"", kCirc, 1, 3, "", "", ""},
        SectionCase{"AxNZ", kLin, 1, 4, "AxNZ", "XNXT", "ZNxA"}));

TEST(DNAclassTest, GenerateComplementaryTwiceRestoresSequenceAndStrand) {
    Tdnaclass d;
    d.SetSequence("AACGTRq");
    d.SetName(">x");
    const int a = d.GetAContent();
    // The sequence is reversed and complemented in one pass and the strand flips, but the cached A
    // count keeps its old value and the name is untouched.
    d.GenerateComplementary();
    EXPECT_EQ(d.Sequence(), "XYACGTT"); // the odd middle base is complemented in place
    EXPECT_EQ(d.Strand(), TStrand::Complementary);
    EXPECT_EQ(d.GetAContent(), a);
    EXPECT_EQ(d.Name(), ">x");
    // Every base here has a complement, so a second pass restores the text; the earlier 'q' would
    // not come back, since it becomes 'X' and 'X' stays 'X'.
    d.SetSequence("AACGTRG");
    d.GenerateComplementary();
    d.GenerateComplementary();
    EXPECT_EQ(d.Sequence(), "AACGTRG");
    EXPECT_EQ(d.Strand(), TStrand::Direct);
}

TEST(DNAclassTest, ComplementaryIndexMirrorsInsideTheSequenceOnly) {
    Tdnaclass d;
    d.SetSequence("ACGTA");
    // Inside 1..L the mirror is L + 1 - i, so with L = 5 position 1 gives 5 and 3 stays 3;
    // positions outside give 0.
    EXPECT_EQ(d.GetComplementaryIndex(1), 5);
    EXPECT_EQ(d.GetComplementaryIndex(5), 1);
    EXPECT_EQ(d.GetComplementaryIndex(3), 3);
    EXPECT_EQ(d.GetComplementaryIndex(0), 0);
    EXPECT_EQ(d.GetComplementaryIndex(6), 0);
}

// --- search ----------------------------------------------------------------

struct SearchCase {
    const char *seq, *pattern;
    int begin, end, found;
};

std::ostream &operator<<(std::ostream &o, const SearchCase &k) {
    return o << k.pattern << " in " << k.seq;
}

class SearchTest : public ::testing::TestWithParam<SearchCase> {};

TEST_P(SearchTest, FirstMatchHonouringAmbiguityCodes) {
    const auto &k = GetParam();
    Tdnaclass d;
    d.SetSequence(k.seq);
    // BruteSearchOf returns the 1-based start of the first match, 0 when there is none and -1 for
    // an invalid begin/end range.
    EXPECT_EQ(d.BruteSearchOf(k.pattern, k.begin, k.end), k.found) << k.pattern << " in " << k.seq;
}

// Begin 0, begin after end, end past the length and an empty sequence give -1. Pattern R matches
// A, sequence N matches A, R matches R, and N does not match '_', so N first fits at 3 in A_C;
// lower case on either side never matches and an empty pattern matches at begin. In ACGTAC from 2
// with end 2, AC is still found at 5.
INSTANTIATE_TEST_SUITE_P(
    Cases, SearchTest,
    ::testing::Values(SearchCase{"TTAC", "RN", 1, 4, 3}, SearchCase{"TTAC", "GG", 1, 4, 0},
                      SearchCase{"TTAC", "RN", 0, 4, -1}, SearchCase{"TTAC", "T", 3, 2, -1},
                      SearchCase{"TTAC", "T", 1, 5, -1},
                      SearchCase{"AAAAC", "AAC", 1, 5, 3}, // restart after a partial match
                      SearchCase{"ACGTAC", "AC", 2, 2, 5}, // the scan runs past EndDNA
                      SearchCase{"GGNTT", "CAT", 1, 5, 0}, // needs C at 2
                      SearchCase{"GGNTT", "AT", 1, 5, 3},  // N in the sequence matches A
                      SearchCase{"ACR", "CR", 1, 3, 2},    // R matches R
                      SearchCase{"ACGT", "CGTA", 1, 4, 0}, // pattern would pass the end
                      SearchCase{"A_C", "_", 1, 3, 2}, SearchCase{"A_C", "N", 2, 3, 3},
                      SearchCase{"acgt", "ACGT", 1, 4, 0}, SearchCase{"ACGT", "acgt", 1, 4, 0},
                      SearchCase{"ACGT", "", 2, 4, 2}, SearchCase{"", "A", 1, 0, -1}));

// --- molecular weight ------------------------------------------------------

TEST(DNAclassTest, MolecularWeightOfBothStrands) {
    struct {
        std::string seq;
        int direct, complementary;
    } cases[] = {
        {"", 0, 0},
        {std::string(20, 'A'), 6, 6},    // 6.6246 - 0.34238 = 6.28
        {std::string(100, 'G'), 33, 29}, // 34.723 - 1.78398 and 30.721 - 1.78398
        {std::string(100, 'C'), 29, 33},
        {std::string(100, 'N'), -2, -2}, // ambiguous bases add no mass but count in L
    };
    for (const auto &k : cases) {
        Tdnaclass d;
        d.SetSequence(k.seq);
        TMolWeight w = d.GetMolecularWeight();
        EXPECT_EQ(w.Direct, k.direct) << k.seq;
        EXPECT_EQ(w.Complementary, k.complementary) << k.seq;
        // GetMolecularWeight only returns the value; the MolWeight field stays 0.
        EXPECT_EQ(d.MolWeight().Direct, 0);
    }
}

// --- construction, SetSequence, Clear --------------------------------------

TEST(DNAclassTest, ConstructionSetSequenceAndClearTouchTheirOwnFields) {
    // A new object has file name "none", unknown format, origin intdb, unchecked, index 1, linear
    // shape, direct strand and no bases.
    Tdnaclass d;
    EXPECT_EQ(d.FileName(), "none");
    EXPECT_EQ(d.FileFormat(), TFileformat::ffunknown);
    EXPECT_EQ(d.Origin(), TOrigin::intdb);
    EXPECT_FALSE(d.Checked());
    EXPECT_EQ(d.IndexDNA(), 1);
    EXPECT_EQ(d.ShapeMol(), TShapeMol::linear);
    EXPECT_EQ(d.Strand(), TStrand::Direct);
    EXPECT_EQ(d.GetDNALength(), 0);

    d.SetName("n");
    d.SetFileName("f");
    d.SetStrand(TStrand::Complementary);
    d.SetIndexDNA(7);
    // SetSequence resets the strand to Direct and the index to 1 but keeps name and file name.
    d.SetSequence("ACGT");
    EXPECT_EQ(d.Strand(), TStrand::Direct);
    EXPECT_EQ(d.IndexDNA(), 1);
    EXPECT_EQ(d.Name(), "n");
    EXPECT_EQ(d.FileName(), "f");
    EXPECT_EQ(d.GetDNALength(), 4);

    d.SetShapeMol(TShapeMol::circular);
    d.SetStrand(TStrand::Complementary);
    // Called only to set IndexDNA to 3, which Clear is then shown to keep.
    d.GetSection(3, 1);
    // Clear empties bases and counts and resets file name and format, yet leaves name, strand,
    // index and shape as they were.
    d.Clear();
    EXPECT_EQ(d.Sequence(), "");
    EXPECT_EQ(d.GetDNALength(), 0);
    EXPECT_EQ(d.GetOtherBases(), 0);
    EXPECT_EQ(d.FileName(), "none");
    EXPECT_EQ(d.FileFormat(), TFileformat::ffunknown);
    EXPECT_EQ(d.Name(), "n");
    EXPECT_EQ(d.Strand(), TStrand::Complementary);
    EXPECT_EQ(d.IndexDNA(), 3);
    EXPECT_EQ(d.ShapeMol(), TShapeMol::circular);
}

// --- reading FASTA files ---------------------------------------------------

struct LoadCase {
    const char *label;
    std::string content;
    const char *name, *sequence;
};

std::ostream &operator<<(std::ostream &o, const LoadCase &k) {
    return o << k.label;
}

class LoadTest : public ScratchDir, public ::testing::WithParamInterface<LoadCase> {};

TEST_P(LoadTest, NameAndFoldedBases) {
    const auto &k = GetParam();
    const fs::path file = dir_ / "in.fa";
    Spit(file, k.content);
    Tdnaclass d;
    // Starting on the Complementary strand shows that loading resets strand to Direct and index to
    // 1.
    d.SetStrand(TStrand::Complementary);
    d.LoadFromFile(file.string());
    EXPECT_EQ(d.Name(), k.name);
    EXPECT_EQ(d.Sequence(), k.sequence);
    EXPECT_EQ(d.GetDNALength(), static_cast<int>(std::string(k.sequence).size()));
    EXPECT_EQ(d.FileName(), file.string());
    EXPECT_EQ(d.FileFormat(), TFileformat::ffFasta);
    EXPECT_EQ(d.Strand(), TStrand::Direct);
    EXPECT_EQ(d.IndexDNA(), 1);
}

// The first line is the name, with or without its '>'; later lines are joined with every CR
// removed and ASCII lower case folded to upper. Blanks at a line's start or inside it stay, white
// space after the last base goes, a '>' inside a line is just a base, and an empty file gives
// empty name and sequence.
INSTANTIATE_TEST_SUITE_P(
    Cases, LoadTest,
    ::testing::Values(
        LoadCase{"lf", ">s1 two lines\nACGT\nacgt\n", ">s1 two lines", "ACGTACGT"},
        LoadCase{"crlf", ">s1 two lines\r\nACGT\r\nacgt\r\n", ">s1 two lines", "ACGTACGT"},
        LoadCase{"no_final_newline", ">s\nAC\nGT", ">s", "ACGT"},
        LoadCase{"header_only", ">only a name\n", ">only a name", ""},
        LoadCase{"empty", "", "", ""},
        LoadCase{"inner_blanks_kept", ">s\nAC gT\tN\n", ">s", "AC GT\tN"},
        LoadCase{"trailing_white_space", ">s\nACGT \t\r\n  \n\n\t", ">s", "ACGT"},
        LoadCase{"leading_blank_kept", ">s\n  ac\n", ">s", "  AC"},
        LoadCase{"header_without_marker", "plain name\nxyz-1\n", "plain name", "XYZ-1"},
        LoadCase{"no_bases_but_blank_lines", ">s\n\r\n\n", ">s", ""},
        LoadCase{"cr_inside_line", ">s\nAC\rGT\n", ">s", "ACGT"},
        LoadCase{"marker_inside_line", ">s\nAC>GT\n", ">s", "AC>GT"}),
    [](const auto &info) { return std::string(info.param.label); });

TEST_F(ScratchDir, FoldsOnlyAsciiLowerCaseWhateverTheByte) {
    // Every byte but LF and CR, in runs long and short, so that both the
    // word-wide and the byte-wide fold see the range edges (@ [ ` { and 0x80+).
    std::string bytes, folded;
    for (int b = 1; b < 256; ++b) {
        if (b == '\n' || b == '\r')
            continue;
        bytes += static_cast<char>(b);
        folded += static_cast<char>(b >= 'a' && b <= 'z' ? b - 32 : b);
    }
    std::string content = ">s\n", expected;
    // Each pass rotates the byte run by cut = 1, 4, ..., 19 so different bytes land at line starts
    // and ends; odd cuts end with LF, even ones with CRLF, and the expected text is the same
    // rotations folded and joined without line ends.
    for (std::size_t cut = 1; cut < 20; cut += 3) {
        std::string part = bytes.substr(cut) + bytes.substr(0, cut);
        content += part + (cut % 2 ? "\n" : "\r\n");
        expected += folded.substr(cut) + folded.substr(0, cut);
    }
    Spit(dir_ / "bytes.fa", content);
    Tdnaclass d;
    d.LoadFromFile((dir_ / "bytes.fa").string());
    EXPECT_EQ(d.Sequence(), expected);
}

TEST_F(ScratchDir, LoadingTwiceAppendsAndTakesTheSecondName) {
    Spit(dir_ / "a.fa", ">first\nAAA\n");
    Spit(dir_ / "b.fa", ">second\nccc  \n");
    Tdnaclass d;
    d.LoadFromFile((dir_ / "a.fa").string());
    EXPECT_EQ(d.GetAContent(), 3);
    // A second load appends its bases to those held, replaces the name and recounts, and the
    // trailing blanks of "ccc  " are dropped.
    d.LoadFromFile((dir_ / "b.fa").string());
    EXPECT_EQ(d.Sequence(), "AAACCC");
    EXPECT_EQ(d.Name(), ">second");
    EXPECT_EQ(d.GetCContent(), 3); // counts were refreshed
    d.Clear();
    d.LoadFromFile((dir_ / "b.fa").string());
    EXPECT_EQ(d.Sequence(), "CCC");
}

TEST_F(ScratchDir, SecondRecordIsRejectedWithFileAndLine) {
    const std::string file = (dir_ / "two.fa").string();
    Spit(file, ">one\nACGT\nAC\n>two\nGGGG\n");
    Tdnaclass d;
    d.SetSequence("TT");
    try {
        d.LoadFromFile(file);
        FAIL() << "a second record was accepted";
    } catch (const InputError &e) {
        EXPECT_EQ(e.File(), file);
        EXPECT_EQ(e.Line(), 4);
    }
    EXPECT_EQ(d.Sequence(), "TT"); // held sequence unchanged
    // The length also stays 2, so none of the first record's six bases were appended.
    EXPECT_EQ(d.GetDNALength(), 2);
}

TEST_F(ScratchDir, MissingFileIsAnIoErrorNamingIt) {
    const std::string file = (dir_ / "absent.fa").string();
    Tdnaclass d;
    d.SetSequence("AC");
    // The IoError carries the path, and its message includes the system's text for a missing file.
    try {
        d.LoadFromFile(file);
        FAIL() << "no error for a missing file";
    } catch (const IoError &e) {
        EXPECT_EQ(e.File(), file);
        EXPECT_NE(std::string(e.what()).find("No such file"), std::string::npos) << e.what();
    }
    EXPECT_EQ(d.Sequence(), "AC");
    // The file name is recorded even though opening failed.
    EXPECT_EQ(d.FileName(), file);
}

TEST(DNAclassTest, LoadsRealGenomesWithCompositionAndCaseFolding) {
    Tdnaclass lambda;
    lambda.LoadFromFile((kFixtures / "lambda_phage.fa").string());
    EXPECT_EQ(lambda.Name(),
              ">gi|9626243|ref|NC_001416.1| Enterobacteria phage lambda, complete genome");
    // The four counts sum to the length, 12334 + 11362 + 12820 + 11986 = 48502, leaving no others.
    EXPECT_EQ(lambda.GetDNALength(), 48502);
    EXPECT_EQ(lambda.GetAContent(), 12334);
    EXPECT_EQ(lambda.GetCContent(), 11362);
    EXPECT_EQ(lambda.GetGContent(), 12820);
    EXPECT_EQ(lambda.GetTContent(), 11986);
    EXPECT_EQ(lambda.GetOtherBases(), 0);
    EXPECT_EQ(lambda.GetSection(1, 12), "GGGCGGCGACCT"); // the cos site overhang

    Tdnaclass pax6; // written in lower case
    pax6.LoadFromFile((kFixtures / "pax6_cdna.fa").string());
    EXPECT_EQ(pax6.GetDNALength(), 1698);
    EXPECT_EQ(pax6.GetAContent(), 507);
    EXPECT_EQ(pax6.GetTContent(), 313);
    EXPECT_EQ(pax6.GetOtherBases(), 0);
}

// --- writing FASTA files ---------------------------------------------------

struct SaveCase {
    // nameAfter is the name once saved: a name without '>' gets one prefixed, and an empty name
    // becomes ">".
    const char *golden;
    const char *name;
    std::string sequence;
    const char *nameAfter;
};

std::ostream &operator<<(std::ostream &o, const SaveCase &k) {
    return o << k.golden;
}

class SaveTest : public ScratchDir, public ::testing::WithParamInterface<SaveCase> {};

TEST_P(SaveTest, WritesEightyBaseLinesAndAnEmptyLine) {
    const auto &k = GetParam();
    const fs::path out = dir_ / "out.fa";
    Spit(out, "old content that must go\n");
    Tdnaclass d;
    d.SetName(k.name);
    d.SetSequence(k.sequence);
    // WRewrite must drop the stale content, leaving output equal to the golden file byte for byte.
    d.SaveToFile(out.string(), TWriteMethod::WRewrite);
    EXPECT_EQ(Slurp(out), Slurp(kGolden / k.golden));
    EXPECT_EQ(d.Name(), k.nameAfter);
    EXPECT_EQ(d.FileName(), out.string());
    EXPECT_EQ(d.FileFormat(), TFileformat::ffFasta);
}

// Cases are named by sequence length: 81, 160 and 0.
INSTANTIATE_TEST_SUITE_P(
    Cases, SaveTest,
    ::testing::Values(SaveCase{"save_81.fa", "seq1", Repeat("ACGT", 81), ">seq1"},
                      SaveCase{"save_160.fa", ">s160 test record", Repeat("GATTACA", 160),
                               ">s160 test record"},
                      SaveCase{"save_empty.fa", "", "", ">"}),
    [](const auto &info) { return std::to_string(info.param.sequence.size()); });

TEST_F(ScratchDir, AppendAddsARecordAndRewriteStartsOver) {
    const std::string out = (dir_ / "many.fa").string();
    Tdnaclass d;
    d.SetName("seq1");
    d.SetSequence(Repeat("ACGT", 81));
    d.SaveToFile(out, TWriteMethod::WAppend); // creates the file
    d.SetName(">second");
    d.SetSequence("NNACGT");
    d.SaveToFile(out, TWriteMethod::WAppend);
    EXPECT_EQ(Slurp(out), Slurp(kGolden / "save_append.fa"));
    // Rewriting keeps only the current record: name line, bases, then an empty line.
    d.SaveToFile(out, TWriteMethod::WRewrite);
    EXPECT_EQ(Slurp(out), ">second\nNNACGT\n\n");
}

TEST_F(ScratchDir, SavedGenomeLoadsBackUnchanged) {
    Tdnaclass lambda;
    lambda.LoadFromFile((kFixtures / "lambda_phage.fa").string());
    const std::string out = (dir_ / "copy.fa").string();
    lambda.SaveToFile(out, TWriteMethod::WRewrite);
    Tdnaclass copy;
    // Whatever line layout SaveToFile uses, loading must rebuild the same name and sequence from
    // it.
    copy.LoadFromFile(out);
    EXPECT_EQ(copy.Name(), lambda.Name());
    EXPECT_EQ(copy.Sequence(), lambda.Sequence());
}

TEST_F(ScratchDir, UnwritableTargetIsAnIoError) {
    const std::string out = (dir_ / "no_such_dir" / "x.fa").string();
    Tdnaclass d;
    d.SetName("keep");
    d.SetSequence("ACGT");
    // The missing parent folder makes opening fail; the file name is recorded anyway.
    EXPECT_THROW(d.SaveToFile(out, TWriteMethod::WRewrite), IoError);
    EXPECT_EQ(d.FileName(), out);
    EXPECT_EQ(d.Name(), "keep"); // the ">" is added only once the file is open
}

// Lengths are 32-bit: a sequence of 2^31 characters is refused whole, by
// SetSequence and by AddBase, instead of counting negative. Needs about 4 GB.
TEST(DnaSequenceTest, LengthsPast2147483647AreRefused) {
    const std::size_t limit = 2147483647;
    std::string big;
    Tdnaclass dna;
    try {
        // Reserving 2^31 bytes up front lets the push_back below grow the string without a second
        // huge allocation; bad_alloc from reserve, assign or SetSequence skips the test.
        big.reserve(limit + 1);
        big.assign(limit, 'A');
        dna.SetSequence(big);
    } catch (const std::bad_alloc &) {
        GTEST_SKIP() << "not enough memory for a sequence of 2^31 characters";
    }
    EXPECT_EQ(dna.GetDNALength(), 2147483647);
    EXPECT_THROW(dna.AddBase('C'), InputError);
    EXPECT_EQ(dna.GetDNALength(), 2147483647);
    // One more character makes 2^31, one past the largest length an int holds.
    big.push_back('C');
    Tdnaclass other;
    other.SetSequence("ACGT");
    EXPECT_THROW(other.SetSequence(big), InputError);
    EXPECT_EQ(other.Sequence(), "ACGT");
}

} // namespace
} // namespace quintrel
