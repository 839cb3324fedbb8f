// Tests of thermo/OligoDoublet.
#include "thermo/OligoDoublet.hpp"

#include "ThermoTestFiles.hpp"
#include "text/Errors.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <map>

namespace quintrel {
namespace {

using testing::WriteScratchFile;

// Unified Watson-Crick parameters (Allawi & SantaLucia 1997; SantaLucia 1998),
// 1 M NaCl: enthalpy kcal/mol, entropy cal/(K mol), by top-strand step.
struct Published {
    // Enthalpy h in kcal/mol and entropy s in cal/(K mol).
    double h, s;
};
// The map is built once, on the first call, as a function-local static.
const std::map<std::string, Published> &PublishedSteps() {
    static const std::map<std::string, Published> steps = [] {
        // These are the ten distinct steps. The loop copies six of them under their
        // reverse-complement names (CA becomes TG, GG becomes CC), giving sixteen keys. AT, TA, CG
        // and GC read the same on both strands.
        std::map<std::string, Published> m{{"AA", {-7.9, -22.2}}, {"AT", {-7.2, -20.4}},
                                           {"TA", {-7.2, -21.3}}, {"CA", {-8.5, -22.7}},
                                           {"GT", {-8.4, -22.4}}, {"CT", {-7.8, -21.0}},
                                           {"GA", {-8.2, -22.2}}, {"CG", {-10.6, -27.2}},
                                           {"GC", {-9.8, -24.4}}, {"GG", {-8.0, -19.9}}};
        // The same steps read on the other strand.
        for (const auto &[from, to] : std::map<std::string, std::string>{{"AA", "TT"},
                                                                         {"CA", "TG"},
                                                                         {"GT", "AC"},
                                                                         {"CT", "AG"},
                                                                         {"GA", "TC"},
                                                                         {"GG", "CC"}})
            m[to] = m[from];
        return m;
    }();
    return steps;
}
// Initiation for a G·C end and for an A·T end, and the self-complementary symmetry term, all in
// the same units as the steps.
const Published InitGC{0.1, -2.8}, InitAT{2.3, 4.1}, Symmetry{0.0, -1.4};

// The expected figure for one sequence.
struct PublishedCase {
    const char *sequence;
    double tmAt1M; // degrees Celsius, strand concentration 1 mM
};

void PrintTo(const PublishedCase &c, std::ostream *os) {
    *os << c.sequence;
}

class DoubletPublishedFigureTest : public ::testing::TestWithParam<PublishedCase> {};

// The sums of the shipped file equal the published step sums, and the melting
// temperature at 1 M Na+ is 1000 dH / (dS + R ln C') - 273.15 with the end
// initiations (and the symmetry term for a self-complementary duplex, C' = C,
// else C' = C / 4).
TEST_P(DoubletPublishedFigureTest, ShippedParametersReproducePublishedSums) {
    // Sums the published values over every pair of neighbouring bases; n bases give n-1 steps.
    // at() throws if a step is absent from the map.
    const std::string seq = GetParam().sequence;
    double h = 0.0, s = 0.0;
    for (std::size_t i = 0; i + 1 < seq.size(); ++i) {
        const Published &step = PublishedSteps().at(seq.substr(i, 2));
        h += step.h;
        s += step.s;
    }
    TOligoDoublet model(FindDataFile(DoubletEnergyFile));
    model.SetNa(1.0);
    model.SetOligonucleotide(seq);
    // The model's enthalpy and entropy are compared before initiation is added, so these getters
    // are expected to return the step sums alone.
    EXPECT_NEAR(model.GetEnthalpy(), h, 1e-9);
    EXPECT_NEAR(model.GetEntropy(), s, 1e-9);

    // Each end adds one initiation term, so two G/C ends add InitGC twice.
    for (char end : {seq.front(), seq.back()}) {
        const Published &init = (end == 'G' || end == 'C') ? InitGC : InitAT;
        h += init.h;
        s += init.s;
    }
    // A non-self-complementary duplex at 1 mM uses C/4, which is 0.00025.
    double conc = 0.001 / 4;
    if (model.GetSymmetry() == TypeSymmetry::self_com) {
        h += Symmetry.h;
        s += Symmetry.s;
        conc = 0.001;
    }
    // Worked through for GGAATTCC: the steps sum to -55.4 and -149.0, and two G/C ends make that
    // -55.2 and -154.6. The symmetry term brings the entropy to -156.0, and 1.987 ln 0.001 =
    // -13.73. Then -55200 / -169.73 = 325.23 K, which is 52.08 °C, the listed figure.
    const double expected = 1000.0 * h / (s + 1.987 * std::log(conc)) - 273.15;
    EXPECT_NEAR(model.GetTm(), expected, 0.01);
    EXPECT_NEAR(model.GetTm(), GetParam().tmAt1M, 0.01);
}

INSTANTIATE_TEST_SUITE_P(Sequences, DoubletPublishedFigureTest,
                         ::testing::Values(PublishedCase{"CGTTGAGCAG", 66.06},
                                           PublishedCase{"GACCTGAGTCAG", 69.12},
                                           PublishedCase{"AGCTTAGCTAACGGAT", 76.08},
                                           PublishedCase{"TTAGCGGATCGTAACG", 77.02},
                                           PublishedCase{"GGAATTCC", 52.08}));

// 0.368 × 16 × ln 0.115 = -12.73 cal/(K mol) is added to the entropy, for 16 bases. No
// concentration is set, and the expected value uses C/4 = 0.00025, as in the published test.
TEST(OligoDoubletTest, SodiumCorrectsTheEntropyBy0368PerBase) {
    TOligoDoublet model(FindDataFile(DoubletEnergyFile));
    model.SetOligonucleotide("AGCTTAGCTAACGGAT");
    model.SetNa(0.115);
    // dH and dS with initiation (A.T ends): -118.8 kcal/mol, -323.7 cal/(K mol).
    const double salt = 0.368 * 16 * std::log(0.115);
    const double expected = 1000.0 * -118.8 / (-323.7 + salt + 1.987 * std::log(0.00025)) - 273.15;
    EXPECT_NEAR(model.GetTm(), expected, 1e-9);
}

// Only the first and last bases are counted. "C" counts 2 because its single base is both ends,
// and "gaac" counts 0, so lower-case letters are not treated as G or C.
TEST(OligoDoubletTest, GcEndsCountFirstAndLastBase) {
    TOligoDoublet model(FindDataFile(DoubletEnergyFile));
    for (const auto &[seq, ends] : std::map<std::string, int>{
             {"GAAA", 1}, {"AAAC", 1}, {"GAAC", 2}, {"AAAA", 0}, {"C", 2}, {"gaac", 0}}) {
        model.SetOligonucleotide(seq);
        EXPECT_EQ(model.GetGCsEnd(), ends) << seq;
    }
}

// The ten distinct steps without comments, ends or symmetry rows.
const char *const TenRows = "data NNvalues\n"
                            "> AA -7.90 -22.20 -1.01\n> AT -7.20 -20.40 -0.87\n"
                            "> TA -7.20 -21.30 -0.59\n> CA -8.50 -22.70 -1.46\n"
                            "> GT -8.40 -22.40 -1.45\n> CT -7.80 -21.00 -1.29\n"
                            "> GA -8.20 -22.20 -1.31\n> CG -10.60 -27.20 -2.16\n"
                            "> GC -9.80 -24.40 -2.23\n> GG -8.00 -19.90 -1.83\n";

// The expected initiation and symmetry values after reading; zeros mean the file sets none.
struct ReaderCase {
    const char *name;
    std::string text;
    Published init[2]; // GC end, AT end
    Published symmetry;
};

void PrintTo(const ReaderCase &c, std::ostream *os) {
    *os << c.name;
}

class DoubletReaderTest : public ::testing::TestWithParam<ReaderCase> {};

// Every variant holds the same ten steps; the sums over a sequence that uses
// all ten classes must be those of the clean file.
TEST_P(DoubletReaderTest, ReadsTheSameStepsDespiteNoise) {
    // AACCATAGCGCTACGAGTC uses all ten step classes, so a wrongly read or dropped row would change
    // the sums -151.8 and -405.6. ReadError must stay empty in every case.
    const ReaderCase &c = GetParam();
    TOligoDoublet model(WriteScratchFile("energies.txt", c.text));
    model.SetOligonucleotide("AACCATAGCGCTACGAGTC");
    EXPECT_NEAR(model.GetEnthalpy(), -151.8, 1e-9);
    EXPECT_NEAR(model.GetEntropy(), -405.6, 1e-9);
    EXPECT_DOUBLE_EQ(model.InitEnergies().GCEnd.Enthalpy, c.init[0].h);
    EXPECT_DOUBLE_EQ(model.InitEnergies().ATEnd.Entropy, c.init[1].s);
    EXPECT_DOUBLE_EQ(model.SymmetryEner().Entropy, c.symmetry.s);
    EXPECT_TRUE(model.ReadError().empty());
}

// OnlySteps leaves the ends and symmetry at zero. Full has comment and header lines around the
// sections. SecondNames uses complement names and extra blanks; its eleventh row of -100 is
// ignored, or the sums would differ. GuardsAndCrLf has CRLF line ends, a bare "data" line and a
// short "> AA -7.90" row, which takes no slot since all ten later rows still count. substr(14)
// drops "data NNvalues\n". The later XX row overwrites the A·T end, and an unknown section is
// skipped.
INSTANTIATE_TEST_SUITE_P(
    Files, DoubletReaderTest,
    ::testing::Values(
        ReaderCase{"OnlySteps", TenRows, {{0, 0}, {0, 0}}, {0, 0}},
        ReaderCase{"Full",
                   std::string("! Comments\ncolumns 4\nautor unknown\n") + TenRows +
                       "! Comments\ndata INIvalues\n> GC 0.10 -2.80 0.97\n> AT 2.30 4.10 1.03\n"
                       "data SYMvalues\n> symmet 0.00 -1.40 0.43\n",
                   {{0.1, -2.8}, {2.3, 4.1}},
                   {0.0, -1.4}},
        ReaderCase{"SecondNamesMoreBlanksAnd11thRow",
                   "data NNvalues\n>   TT  -7.90 -22.20 -1.01\n> AT -7.20 -20.40 -0.87\n"
                   "> TA -7.20 -21.30 -0.59\n> TG -8.50 -22.70 -1.46\n"
                   "> AC -8.40 -22.40 -1.45\n> AG -7.80 -21.00 -1.29\n"
                   "> TC -8.20 -22.20 -1.31\n> CG -10.60 -27.20 -2.16\n"
                   "> GC -9.80 -24.40 -2.23\n> CC -8.00 -19.90 -1.83\n"
                   "> AA -100 -100 -100\n",
                   {{0, 0}, {0, 0}},
                   {0, 0}},
        ReaderCase{"GuardsAndCrLf",
                   "\r\n   \r\ndata\r\nautor\r\ndata NNvalues\r\n> AA -7.90\r\n\r\n" +
                       std::string(TenRows).substr(14) +
                       "data INIvalues\r\n> AT 2.30 4.10 1.03\r\n> XX 0.10 -2.80 0.97\r\n"
                       "data Other\r\n> symmet 5 5 5\r\n",
                   {{0, 0}, {0.1, -2.8}}, // any name but GC sets the A.T end
                   {0, 0}}),
    [](const auto &info) { return info.param.name; });

// ReadEnergies must not throw for an unopenable file. Instead it records "cannot open" in
// ReadError and empties the step table and the end initiations. The symmetry values from the
// earlier read are kept, and sums over a sequence then come out as 0.
TEST(OligoDoubletTest, MissingFileLeavesZeroTablesAndSaysWhy) {
    TOligoDoublet model(FindDataFile(DoubletEnergyFile));
    const TEnergies symmetry = model.SymmetryEner();
    model.SetEnergyFileSrc(WriteScratchFile("present.txt", "") + ".absent");
    model.ReadEnergies(); // silent
    EXPECT_NE(model.ReadError().find("cannot open"), std::string::npos);
    for (const TNNEnergies &row : model.TableEnergy()) {
        EXPECT_TRUE(row.NN.empty());
        EXPECT_EQ(row.Enthalpy, 0.0);
    }
    EXPECT_EQ(model.InitEnergies().GCEnd.Enthalpy, 0.0);
    EXPECT_EQ(model.SymmetryEner().Entropy, symmetry.Entropy); // kept
    model.SetOligonucleotide("ACGTTG");
    EXPECT_EQ(model.GetEnthalpy(), 0.0);
}

TEST(OligoDoubletTest, ValueThatIsNotANumberNamesFileAndLine) {
    const std::string path =
        WriteScratchFile("bad.txt", "! c\ndata NNvalues\n> AA -7.90 -22.2O -1.01\n");
    try {
        TOligoDoublet model(path);
        FAIL() << "no error";
    } catch (const InputError &e) {
        EXPECT_EQ(e.File(), path);
        EXPECT_EQ(e.Line(), 3);
        EXPECT_NE(e.Reason().find("-22.2O"), std::string::npos);
    }
}

// SaveEnergies writes to the path set by SetEnergyFileSrc, and the text must equal the golden
// file. Read back, Gibbs values are rounded to two decimals while enthalpies stay exact. For
// example, a Gibbs value of -1.014670 becomes round(-101.467)/100 = -1.01.
TEST(OligoDoubletTest, SavedFileMatchesGoldenAndReadsBackRounded) {
    TOligoDoublet shipped(FindDataFile(DoubletEnergyFile));
    const std::string path = WriteScratchFile("saved.txt", "");
    shipped.SetEnergyFileSrc(path);
    shipped.SaveEnergies();
    EXPECT_EQ(testing::ReadFile(path),
              testing::ReadFile(QUINTREL_TEST_DIR "/thermo/golden/doublet_saved.txt"));

    TOligoDoublet reread(path);
    for (std::size_t i = 0; i < 10; ++i) {
        const TNNEnergies &a = shipped.TableEnergy()[i], &b = reread.TableEnergy()[i];
        EXPECT_EQ(a.NN, b.NN);
        EXPECT_DOUBLE_EQ(std::round(a.Gibbs * 100) / 100, b.Gibbs) << a.NN;
        EXPECT_DOUBLE_EQ(a.Enthalpy, b.Enthalpy);
    }
    EXPECT_DOUBLE_EQ(reread.InitEnergies().ATEnd.Gibbs, 1.03);
    EXPECT_DOUBLE_EQ(reread.SymmetryEner().Entropy, -1.4);
}

// The path runs through a regular file, so its folder cannot be created. Saving throws IoError,
// unlike ReadEnergies, which only records its error.
TEST(OligoDoubletTest, SaveToAnUncreatableFileThrows) {
    TOligoDoublet model(FindDataFile(DoubletEnergyFile));
    model.SetEnergyFileSrc(WriteScratchFile("x.txt", "") + "/not-a-folder/out.txt");
    EXPECT_THROW(model.SaveEnergies(), IoError);
}

} // namespace
} // namespace quintrel
