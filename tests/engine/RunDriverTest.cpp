// Tests of engine/RunDriver.
#include "engine/RunDriver.hpp"

#include "EngineTestFiles.hpp"
#include "text/Errors.hpp"

#include <algorithm>

#include <gtest/gtest.h>

namespace quintrel {
namespace {

using enginetest::Golden;
using enginetest::ScratchDir;
using enginetest::Slurp;

// ReadDNAList drops the truly empty line but keeps the line of two spaces. A second call appends,
// taking the list from 3 to 6 entries. ReadDNASequences then keeps the empty line as well and
// replaces the list, leaving 4 entries.
TEST(ReadersTest, TargetListSkipsOnlyEmptyLinesAndAppends) {
    ScratchDir dir;
    TKEFparameters p;
    p.DNAListFileName = dir.Write("list.txt", "a.fa\n\n  \nb.fa");
    ReadDNAList(p);
    EXPECT_EQ(p.DNAFileList, (std::vector<std::string>{"a.fa", "  ", "b.fa"}));
    ReadDNAList(p);
    EXPECT_EQ(p.DNAFileList.size(), 6u);
    ReadDNASequences(p.DNAListFileName, p);
    EXPECT_EQ(p.DNAFileList, (std::vector<std::string>{"a.fa", "", "  ", "b.fa"}));
}

// A list saved with CR LF line ends gives the same entries from every list
// reader; a lone CR inside a line stays part of it (and so is refused in a
// probe, where it is no probe letter).
TEST(ReadersTest, CrLfLineEndsGiveTheSameEntriesInEveryReader) {
    ScratchDir dir;
    // The content mixes CR LF ends, an empty line, a line of spaces, a CR inside a line, and a
    // last line ending in a bare CR with no LF. That final CR is dropped like the others.
    const std::string file = dir.Write("list.txt", "a.fa\r\n\r\n  \r\nb\rc.fa\r\nd.fa\r");
    TKEFparameters p;
    p.DNAListFileName = file;
    ReadDNAList(p);
    EXPECT_EQ(p.DNAFileList, (std::vector<std::string>{"a.fa", "  ", "b\rc.fa", "d.fa"}));
    ReadDNASequences(file, p);
    EXPECT_EQ(p.DNAFileList, (std::vector<std::string>{"a.fa", "", "  ", "b\rc.fa", "d.fa"}));
    TProbes probes;
    p.ProbeFile = dir.Write("probes.txt", "acgt\r\n\r\nNN\r\nGATT\r");
    ReadProbes(p, probes);
    // Probe lines keep lower case and the empty line. Only the line-end CR is stripped.
    EXPECT_EQ(probes, (std::vector<std::string>{"acgt", "", "NN", "GATT"}));
    p.ProbeFile = file;
    EXPECT_THROW(ReadProbes(p, probes), InputError);
}

// The number i written in bases, A = 0 .. T = 3, most significant first.
std::string Word(int i) {
    // The do-while makes 0 give "A" rather than an empty word. For example, Word(6): 6 % 4 = 2
    // gives G, then 6 / 4 = 1 gives C in front, so the result is "CG".
    std::string word;
    do
        word.insert(word.begin(), "ACGT"[i % 4]);
    while ((i /= 4) > 0);
    return word;
}

TEST(ReadersTest, EveryProbeLineIsAProbe) {
    ScratchDir dir;
    std::string content;
    for (int i = 0; i < 2500; ++i)
        content += (i == 7 ? std::string() : "ACGT" + Word(i)) + "\n";
    content += "\n"; // a last, empty, probe
    TKEFparameters p;
    p.ProbeFile = dir.Write("probes.txt", content);
    // The list starts with "old". A size of 2501 with probes[0] == "ACGTA" shows that ReadProbes
    // replaces the contents rather than appending.
    TProbes probes{"old"};
    ReadProbes(p, probes);
    ASSERT_EQ(probes.size(), 2501u);
    EXPECT_EQ(p.ProbesCount, 2501);
    EXPECT_EQ(probes[0], "ACGTA");
    EXPECT_EQ(probes[2499], "ACGT" + Word(2499));
    EXPECT_EQ(probes[7], "");
    EXPECT_EQ(probes[2500], "");
}

// A path that cannot be opened raises IoError, not the InputError used for bad content.
TEST(ReadersTest, MissingFileIsAnIoError) {
    TKEFparameters p;
    p.ProbeFile = "/nonexistent/probes.txt";
    TProbes probes;
    EXPECT_THROW(ReadProbes(p, probes), IoError);
    p.DNAListFileName = "/nonexistent/list.txt";
    EXPECT_THROW(ReadDNAList(p), IoError);
}

TEST(GetComplementTest, ReverseComplementRepeatingForNonBases) {
    EXPECT_EQ(GetComplement("AACG"), "CGTT");
    // "ANCG" is read from the end. G gives C, C gives G, N repeats that G, and A gives T, so the
    // result is "CGGT".
    EXPECT_EQ(GetComplement("ANCG"), "CGGT"); // N repeats the complement before it
    EXPECT_EQ(GetComplement("ACGN"), "NCGT"); // nothing before it: N
    EXPECT_EQ(GetComplement(""), "");
}

// The header goes through an OutputWriter into a scratch file. Commit is called before Slurp reads
// the file back.
std::string Header(const TKEFparameters &p, const ScratchDir &dir) {
    const std::string file = dir.File("header.txt");
    OutputWriter out(file);
    PrintHeader(out, p);
    out.Commit();
    return Slurp(file);
}

// The compressed header is checked against a golden file, and each of its first five lines must be
// exactly 63 characters.
TEST(PrintHeaderTest, BoxHeaderOfTheCompressedForm) {
    ScratchDir dir;
    TKEFparameters p;
    p.DNAFileList = {"a.fa", "b.fa"};
    p.ProbesCount = 2500;
    p.ProbeFile = "probes/set 1.txt";
    p.Mismatches = 3;
    p.GCutoff = -12.5;
    p.Strand = TStrand::tsComplementary;
    p.Allowed = TAllowed::allsites;
    p.ResultStorage = TResultStorage::rsMoreStableSite;
    const std::string header = Header(p, dir);
    EXPECT_EQ(header, Golden("header_compressed.txt"));
    // Every line of the frame is 63 characters wide.
    std::istringstream lines(header);
    std::string line;
    for (int i = 0; i < 5 && std::getline(lines, line); ++i)
        EXPECT_EQ(line.size(), 63u) << line;
}

TEST(PrintHeaderTest, RuleLinesAndShortForm) {
    ScratchDir dir;
    TKEFparameters p;
    p.Mismatches = 2;
    p.Allowed = TAllowed::onlydefined;
    // p is otherwise left at its defaults, so this checks a cutoff printed as 0.000, strand both
    // and all sites displayed.
    EXPECT_NE(Header(p, dir).find("\n# Free energy cutoff (kcal/mol) = 0.000\n# Strand = both\n"
                                  "# Mismatches = only results with 2 mismatches\n"
                                  "# Displayed sites per probe =  All\n"),
              std::string::npos);
    p.Allowed = TAllowed::minorequal;
    EXPECT_NE(Header(p, dir).find("# Mismatches = only results with 2 mismatches or less\n"),
              std::string::npos);
    p.GCutoff = 1e100; // every digit, however many
    EXPECT_NE(
        Header(p, dir).find("# Free energy cutoff (kcal/mol) = 1000000000000000015902891109759"
                            "9180468360808563945281389781327557747838772170381060813469985856"
                            "815104.000\n"),
        std::string::npos);
    // With TAllowed::none no Mismatches line is written, and the whole header has 12 newlines.
    p.Allowed = TAllowed::none;
    const std::string noRule = Header(p, dir);
    EXPECT_EQ(noRule.find("# Mismatches ="), std::string::npos);
    EXPECT_EQ(std::count(noRule.begin(), noRule.end(), '\n'), 12);
    // The detailed form has no frame: it is the file count, the probe count and the probe file,
    // one per line.
    p.ResultsFormat = TResultsFormat::rfDetailed;
    p.DNAFileList = {"x"};
    p.ProbesCount = 4;
    p.ProbeFile = "p.txt";
    EXPECT_EQ(Header(p, dir), "1\n4\np.txt\n");
}

} // namespace
} // namespace quintrel

namespace quintrel {
namespace {

TEST(SiteLinesTest, VoteTableSize) {
    EXPECT_EQ(VoteTableSize(601, 1), 2);
    EXPECT_EQ(VoteTableSize(3000, 2), 14);
    EXPECT_EQ(VoteTableSize(600, 3), 600);
    EXPECT_EQ(VoteTableSize(750, 1), 2); // 2.5 rounds to the even neighbour
    EXPECT_EQ(VoteTableSize(4938920, 2), 22450);
}

// IncludeSite with a limit of 2: onlydefined takes exactly 2 mismatches, minorequal takes up to 2,
// allsites takes any number and none takes nothing.
TEST(SiteLinesTest, InclusionRule) {
    struct Case {
        TAllowed allowed;
        int noMis;
        bool included;
    };
    const Case cases[] = {{TAllowed::onlydefined, 2, true}, {TAllowed::onlydefined, 1, false},
                          {TAllowed::minorequal, 1, true},  {TAllowed::minorequal, 3, false},
                          {TAllowed::allsites, 9, true},    {TAllowed::none, 0, false}};
    for (const Case &c : cases)
        EXPECT_EQ(IncludeSite(c.allowed, c.noMis, 2), c.included)
            << static_cast<int>(c.allowed) << " " << c.noMis;
}

// Only probes starting with X or E get a sentinel line, with -150 for X and 0 for E. Other probes,
// including an empty one, get an empty string.
TEST(SiteLinesTest, SentinelLines) {
    EXPECT_EQ(SentinelLine(0, "XACGT"), "1\\0\\XACGT\\-1\\XACGT\\-150\\");
    EXPECT_EQ(SentinelLine(12, "EACGT"), "1\\12\\EACGT\\-1\\EACGT\\0\\");
    EXPECT_EQ(SentinelLine(3, "ACGT"), "");
    EXPECT_EQ(SentinelLine(3, ""), "");
}

// Energies use %5.2f, so 1.5 is padded to " 1.50" and -12.254 becomes "-12.25". The compressed
// line writes count, index and probe once, then one position\sequence\energy group per site.
TEST(SiteLinesTest, BothLayoutsAndEnergyWidths) {
    std::string compressed, detailed;
    const std::string probe = "ACGTACGT";
    AppendSiteGroup(compressed, TResultsFormat::rfCompressed, 4, probe, "15d", "ACGTACGT", 1.5);
    AppendSiteGroup(compressed, TResultsFormat::rfCompressed, 4, probe, "230c", "ACGTACGA",
                    -12.254);
    EXPECT_EQ(SiteLine(TResultsFormat::rfCompressed, 2, 4, probe, compressed),
              "2\\4\\ACGTACGT\\15d\\ACGTACGT\\ 1.50\\230c\\ACGTACGA\\-12.25\\");
    AppendSiteGroup(detailed, TResultsFormat::rfDetailed, 4, probe, "15d", "ACGTACGT", -1.5);
    EXPECT_EQ(SiteLine(TResultsFormat::rfDetailed, 1, 4, probe, detailed),
              "1\\4\\ACGTACGT\\15d\\ACGTACGT\\-1.50\\");
}

} // namespace
} // namespace quintrel
