// Tests of thermo/OligoMismatch.
#include "thermo/OligoMismatch.hpp"

#include "ThermoTestFiles.hpp"
#include "text/Errors.hpp"
#include "text/TextFile.hpp"
#include "text/TextUtils.hpp"

#include <gtest/gtest.h>

#include <set>

namespace quintrel {
namespace {

using testing::WriteScratchFile;
using S = TSubstructure;

// Builds the model from the shipped nearest-neighbour table and the shipped initiation file, both
// located through FindDataFile.
TOligoMismatch ShippedModel() {
    return TOligoMismatch(FindDataFile(MismatchEnergyFile), FindDataFile(MismatchInitFile));
}

// Gives a four-letter key its table slot in base 4, with A=0, C=1, G=2, T=3 and the first letter
// most significant; for example "ACTG" is ((0*4+1)*4+3)*4+2 = 30 and "GTCA" is 180. It is only
// given keys made of A, C, G and T.
std::size_t Index(const std::string &key) {
    std::size_t index = 0;
    for (char c : key)
        index = index * 4 + std::string_view("ACGT").find(c);
    return index;
}

// Holds three initiation rows (GC end, AT end, symmetry), each with enthalpy, entropy and Gibbs in
// that column order, as the later tests read them back.
const std::string InitText = ">GC\t0.10\t-2.80\t0.97\n>AT\t2.30\t4.10\t1.03\n>SM\t0\t-1.4\t0.43\n";

// Each '>' row of the shipped table has five tab fields: the two halves of the key, then enthalpy,
// entropy and Gibbs. The joined key and its reverse must both land in their slots with the same
// three values, and every slot no row names must stay empty with zero Gibbs.
TEST(OligoMismatchTableTest, EveryShippedRowFillsBothOrientations) {
    const TOligoMismatch model = ShippedModel();
    std::set<std::size_t> named;
    for (const std::string &line : ReadAllLines(FindDataFile(MismatchEnergyFile))) {
        if (line.empty() || line[0] != '>')
            continue;
        const TArrayData f = GetDataFromLine(line.substr(1), "\t", true);
        // A malformed shipped row stops this test here, so the indexing below never sees a short
        // row.
        ASSERT_EQ(f.size(), 5u) << line;
        const std::string key = f[0] + f[1];
        for (const std::string &k : {key, std::string(key.rbegin(), key.rend())}) {
            const TNNvalues &entry = model.TableNN()[Index(k)];
            EXPECT_EQ(entry.NNNN, k);
            EXPECT_EQ(entry.Enthalpy, std::stod(f[2])) << k;
            EXPECT_EQ(entry.Entropy, std::stod(f[3])) << k;
            EXPECT_EQ(entry.Gibbs, std::stod(f[4])) << k;
            named.insert(Index(k));
        }
    }
    // The set counts distinct slots, so a row whose key reads the same backwards fills one slot,
    // not two.
    EXPECT_EQ(named.size(), 116u);
    for (std::size_t i = 0; i < 256; ++i) {
        if (!named.count(i)) {
            EXPECT_TRUE(model.TableNN()[i].NNNN.empty() && model.TableNN()[i].Gibbs == 0.0) << i;
        }
    }
}

struct SpotCase {
    const char *key;
    double h, s, g;
};

// Published values (1 M NaCl), looked up through either orientation.
TEST(OligoMismatchTableTest, SpotChecksAgainstPublishedValues) {
    // Each key may be given in either orientation. A key with no row, such as AAAA, reads back as
    // zeros.
    const TOligoMismatch model = ShippedModel();
    for (const SpotCase &c :
         {SpotCase{"AATT", -7.90, -22.20, -1.014670}, // Watson-Crick AA/TT
          SpotCase{"ACTG", -8.40, -22.40, -1.452640}, // GT/CA read from the other strand
          SpotCase{"AGTT", 1.00, 0.90, 0.720865},     // G.T (1997)
          SpotCase{"CGGA", -4.00, -13.20, 0.093980},  // G.A (1998)
          SpotCase{"ACCG", -0.70, -3.80, 0.478570},   // GC/CA from the other strand: A.C (1998)
          SpotCase{"TCAA", 7.60, 20.20, 1.334970},    // C.T (1998)
          SpotCase{"CGGG", -4.90, -15.30, -0.154705}, // G.G (1999)
          SpotCase{"GGTT", 5.80, 16.30, 0.744555},    // tandem G.T
          SpotCase{"AAAA", 0.0, 0.0, 0.0}}) {         // no published value
        EXPECT_EQ(model.GetThermodynamicProperty(c.key, TThermodynamic::enthalpy), c.h) << c.key;
        EXPECT_EQ(model.GetThermodynamicProperty(c.key, TThermodynamic::entropy), c.s) << c.key;
        EXPECT_EQ(model.GetThermodynamicProperty(c.key, TThermodynamic::Gibbs), c.g) << c.key;
    }
    // Keys that are not exactly four letters long find no entry and give zero.
    EXPECT_EQ(model.GetThermodynamicProperty("AAT", TThermodynamic::Gibbs), 0.0);
    EXPECT_EQ(model.GetThermodynamicProperty("AATTA", TThermodynamic::Gibbs), 0.0);
}

// A single row AC/TG fills slot 30 under ACTG and slot 180 under GTCA, and a lookup by the
// reversed key finds the same Gibbs value.
TEST(OligoMismatchReaderTest, OneRowFillsKeyAndReversedKey) {
    TOligoMismatch model(WriteScratchFile("nn.txt", ">AC\tTG\t-8.4\t-22.4\t-1.45\n"),
                         WriteScratchFile("init.txt", InitText));
    EXPECT_EQ(model.TableNN()[30].NNNN, "ACTG");
    EXPECT_EQ(model.TableNN()[180].NNNN, "GTCA");
    EXPECT_EQ(model.GetThermodynamicProperty("GTCA", TThermodynamic::Gibbs), -1.45);
}

// Rows are skipped when they are indented, when their key is not four letters, when a letter is
// not one of upper-case A, C, G, T, or when they have fewer than five fields. A trailing carriage
// return is accepted. The last row writes GTCA and its reverse ACTG, so it overwrites the earlier
// AC/TG values. That leaves exactly two filled slots, 30 and 180.
TEST(OligoMismatchReaderTest, SkipsRowsThatCannotBeKeysAndLaterRowsWin) {
    const std::string nn = "comment\n\n >AA\tTT\t1\t1\t1\n"       // indented: not a row
                           ">ACG\tTG\t1\t1\t1\n>A\tTG\t9\t9\t9\n" // five letters; three
                           ">AN\tTG\t1\t1\t1\n>ac\ttg\t1\t1\t1\n" // not A, C, G, T
                           ">AC\tTG\t1\t1\n>\n"                   // short rows
                           ">AC\tTG\t-8.4\t-22.4\t-1.45\r\n"
                           ">G T\tCA\t-1\tx\t-3\n"; // blanks inside fields vanish; bad value: 0
    TOligoMismatch model(WriteScratchFile("nn.txt", nn), WriteScratchFile("init.txt", InitText));
    std::size_t filled = 0;
    for (const TNNvalues &entry : model.TableNN())
        filled += !entry.NNNN.empty();
    EXPECT_EQ(filled, 2u);
    // Slot 30 holds the key text as written for that slot, ACTG, even though the row that wrote it
    // last spelled GTCA. Its unreadable entropy field comes back as 0 rather than raising an
    // error.
    const TNNvalues &entry = model.TableNN()[30]; // ACTG, written last through GTCA
    EXPECT_EQ(entry.NNNN, "ACTG");
    EXPECT_EQ(entry.Enthalpy, -1.0);
    EXPECT_EQ(entry.Entropy, 0.0);
    EXPECT_EQ(entry.Gibbs, -3.0);
}

// Both files must give the same initiation energies. The second one opens with junk and blank
// lines, puts SM first, has an unknown XY tag and a one-value GC row before the full GC row, pads
// a field with spaces and ends without a newline.
TEST(OligoMismatchReaderTest, InitiationRowsInAnyOrder) {
    const std::string nn = WriteScratchFile("nn.txt", "");
    TOligoMismatch a(nn, WriteScratchFile("a.txt", InitText));
    TOligoMismatch b(nn,
                     WriteScratchFile("b.txt", "x\n\n>SM\t0\t-1.4\t0.43\n>XY\t1\t2\t3\n>GC\t1\n"
                                               ">GC\t0.10\t-2.80\t0.97\n>AT\t 2.30 \t4.10\t1.03"));
    for (const TOligoMismatch *m : {&a, &b}) {
        EXPECT_EQ(m->InitEnergies().GCEnd.Entropy, -2.8);
        EXPECT_EQ(m->InitEnergies().ATEnd.Enthalpy, 2.3);
        EXPECT_EQ(m->InitEnergies().ATEnd.Gibbs, 1.03);
        EXPECT_EQ(m->SymmetryEner().Entropy, -1.4);
    }
}

TEST(OligoMismatchReaderTest, Failures) {
    const std::string nn = WriteScratchFile("nn.txt", "");
    const std::string init =
        WriteScratchFile("init.txt", ">GC\t0.10\t-2.80\t0.97\n>AT\t2.3\t4,1\t1\n");
    try {
        TOligoMismatch model(nn, init);
        FAIL() << "no error";
    } catch (const InputError &e) {
        EXPECT_EQ(e.File(), init);
        EXPECT_EQ(e.Line(), 2);
    }
    // Each pair sets one of the two paths to a missing file. The IoError must name whichever of
    // the two is missing.
    for (const auto &[n, i] : {std::pair{nn + ".absent", init}, std::pair{nn, init + ".absent"}}) {
        try {
            TOligoMismatch model(n, i);
            FAIL() << "no error";
        } catch (const IoError &e) {
            // When the energy path is the real one, the missing file must be the initiation file.
            EXPECT_EQ(e.File(), n == nn ? i : n);
        }
    }
}

// The call goes through the base-class reference, so the override is what throws UsageError. The
// energy file text must stay byte-for-byte the same.
TEST(OligoMismatchTest, SaveEnergiesIsNotOffered) {
    const std::string nn = WriteScratchFile("nn.txt", ">AC\tTG\t-8.4\t-22.4\t-1.45\n");
    TOligoMismatch model(nn, WriteScratchFile("init.txt", InitText));
    TOligoclass &asBase = model;
    EXPECT_THROW(asBase.SaveEnergies(), UsageError);
    EXPECT_EQ(testing::ReadFile(nn), ">AC\tTG\t-8.4\t-22.4\t-1.45\n"); // untouched
}

// The longer strand is cut to the shorter one's length, keeping its leading letters. A 7-letter
// complement against a 5-letter probe becomes TACGT. A 3-letter complement then cuts the probe to
// ACG, and Len follows the shorter strand.
TEST(OligoMismatchTest, SetComplementCutsTheLongerStrand) {
    TOligoMismatch model = ShippedModel();
    model.SetOligonucleotide("ACGTA");
    model.SetComplement("TACGTGG");
    EXPECT_EQ(model.GetComplement(), "TACGT");
    EXPECT_EQ(model.Len(), 5);
    model.SetComplement("TAC");
    EXPECT_EQ(model.Sequence(), "ACG");
    EXPECT_EQ(model.Len(), 3);
}

// Tries all 81 ordered letter pairs. Only the four upper-case Watson-Crick pairs may pass; N and
// lower case never pair.
TEST(OligoMismatchTest, OnlyWatsonCrickPairsPair) {
    const TOligoMismatch model = ShippedModel();
    std::string pairs;
    for (char m : std::string("ACGTNacgt"))
        for (char n : std::string("ACGTNacgt"))
            if (model.CheckBasePair(m, n))
                pairs += {m, n, ' '};
    EXPECT_EQ(pairs, "AT CG GC TA ");
}

// One duplex case: the step classes expected in order and the expected total Gibbs. checkEnds is
// handed to SetCheckEnds.
struct PairingCase {
    const char *name;
    const char *probe;
    const char *target; // 5'->3'; empty: the perfect reverse complement
    bool checkEnds;
    std::vector<S> classes;
    double gibbs; // kcal/mol, hand-summed from the published table
};

void PrintTo(const PairingCase &c, std::ostream *os) {
    *os << c.name;
}

class MismatchPairingTest : public ::testing::TestWithParam<PairingCase> {};

// SetCheckEnds and SetOligonucleotide come first. SetComplement is called only for a given target,
// so an empty target keeps the probe's own reverse complement. CheckPairingProperties then fills
// SecondaryStrc with one entry per adjacent base pair.
TEST_P(MismatchPairingTest, ClassifiesStepsAndSumsTheDuplex) {
    const PairingCase &c = GetParam();
    TOligoMismatch model = ShippedModel();
    model.SetCheckEnds(c.checkEnds);
    model.SetOligonucleotide(c.probe);
    // Tests for an empty string by looking at its first character.
    if (*c.target != '\0')
        model.SetComplement(c.target);
    model.CheckPairingProperties();
    std::vector<S> classes;
    double h = 0.0;
    for (const TStructureNN &step : model.SecondaryStrc()) {
        classes.push_back(step.Strc);
        h += step.H;
    }
    EXPECT_EQ(classes, c.classes);
    EXPECT_NEAR(model.GetGibbs(), c.gibbs, 1e-9);
    EXPECT_NEAR(model.GetEnthalpy(), h, 1e-9); // totals are the sums of what the steps keep
}

const double AA = -1.014670; // AA/TT

// Probe position i pairs with target position length-1-i. In Interior, AAAAA against TTGTT puts A
// opposite G at the middle, so steps 2 and 3 become SingMis3 and SingMis5 and add their AA/TG and
// AA/GT values. In EndMismatch, position 0 faces G, and that end step contributes nothing, leaving
// 3*AA.
INSTANTIATE_TEST_SUITE_P(
    Duplexes, MismatchPairingTest,
    ::testing::Values(
        PairingCase{"Perfect",
                    "ACGT",
                    "",
                    true,
                    {S::Perfect, S::Perfect, S::Perfect},
                    2 * -1.452640 + -2.163920},
        PairingCase{"Interior",
                    "AAAAA",
                    "TTGTT",
                    true,
                    {S::Perfect, S::SingMis3, S::SingMis5, S::Perfect},
                    2 * AA + 0.113345 + 0.704890}, // AA/TG, AA/GT
        PairingCase{"EndMismatch",
                    "AAAAA",
                    "TTTTG",
                    true,
                    {S::EndMis5, S::Perfect, S::Perfect, S::Perfect},
                    3 * AA},
        PairingCase{"Fray5",
                    "AAAAA",
                    "TTTGG",
                    true,
                    {S::DoubEx5, S::EndMis5, S::Perfect, S::Perfect},
                    2 * AA},
        PairingCase{"Fray5ThroughDoubleMismatch",
                    "AAAAAA",
                    "TTTGGG",
                    true,
                    {S::DoubEx5, S::DoubEx5, S::EndMis5, S::Perfect, S::Perfect},
                    2 * AA},
        PairingCase{"Fray3",
                    "AAAAA",
                    "GGTTT",
                    true,
                    {S::Perfect, S::Perfect, S::EndMis3, S::DoubEx3},
                    2 * AA},
        PairingCase{"NoFraying",
                    "AAAAA",
                    "TTTGG",
                    false,
                    {S::DoubEx5, S::SingMis5, S::Perfect, S::Perfect},
                    2 * AA + 0.704890},
        // CG/GT stabilises (-0.471245) and stays; its neighbour GA/TT frays away.
        PairingCase{"StabilisingPenultimate",
                    "CGAAA",
                    "TTTTG",
                    true,
                    {S::PenSing5, S::EndMis5, S::Perfect, S::Perfect},
                    -0.471245 + 2 * AA},
        // AA/TG does not stabilise (+0.113345): it and its neighbour count nothing.
        PairingCase{"DestabilisingPenultimate",
                    "AAAAA",
                    "TTTGT",
                    true,
                    {S::PenSing5, S::EndMis5, S::Perfect, S::Perfect},
                    2 * AA},
        // The 5' walk goes on past a penultimate mismatch: AA/TG (+0.113345) frays,
        // and so does the AA/GT beyond it.
        PairingCase{"Fray5PastDestabilisingMismatch",
                    "AAAAAA",
                    "TTGTGG",
                    true,
                    {S::DoubEx5, S::EndMis5, S::PenSing5, S::EndMis5, S::Perfect},
                    AA},
        // CG/GT (-0.471245) stabilises and stays, yet the walk goes on to GA/TT.
        PairingCase{"Fray5PastStabilisingMismatch",
                    "AACGAA",
                    "TTTGGG",
                    true,
                    {S::DoubEx5, S::EndMis5, S::SingMis3, S::EndMis5, S::Perfect},
                    -0.471245 + AA},
        PairingCase{"Fray3PastDestabilisingMismatch",
                    "AAAAAA",
                    "GGTGTT",
                    true,
                    {S::Perfect, S::EndMis3, S::PenSing3, S::EndMis3, S::DoubEx3},
                    AA},
        PairingCase{"TwoBases", "AC", "GT", true, {S::undefined}, 0.0},
        // Published single mismatches inside longer duplexes:
        // G.T: GA/CT AC/TG CC/GG CT/GA TG/AT GA/TT AG/TC GT/CA TC/AG CA/GT AG/TC
        PairingCase{"GT",
                    "GACCTGAGTCAG",
                    "CTGACTTAGGTC",
                    true,
                    {S::Perfect, S::Perfect, S::Perfect, S::Perfect, S::SingMis3, S::SingMis5,
                     S::Perfect, S::Perfect, S::Perfect, S::Perfect, S::Perfect},
                    -1.314670 - 1.452640 - 1.828015 - 1.286850 + 0.427255 + 0.343795 - 1.286850 -
                        1.452640 - 1.314670 - 1.459595 - 1.286850},
        // A.A: CG/GC GT/CA TT/AA TG/AC GA/CA AG/AC GC/CG CA/GT AG/TC GT/CA TA/AT
        PairingCase{"AA",
                    "CGTTGAGCAGTA",
                    "TACTGCACAACG",
                    true,
                    {S::Perfect, S::Perfect, S::Perfect, S::Perfect, S::SingMis3, S::SingMis5,
                     S::Perfect, S::Perfect, S::Perfect, S::Perfect, S::Perfect},
                    -2.163920 - 1.452640 - 1.014670 - 1.459595 + 0.139470 + 0.402630 - 2.232340 -
                        1.459595 - 1.286850 - 1.452640 - 0.593805},
        // G.G: ... TA/AT AG/TG GC/GG CT/GA ...
        PairingCase{"GG",
                    "AGCTTAGCTAACGGAT",
                    "ATCCGTTAGGTAAGCT",
                    true,
                    {S::Perfect, S::Perfect, S::Perfect, S::Perfect, S::Perfect, S::SingMis3,
                     S::SingMis5, S::Perfect, S::Perfect, S::Perfect, S::Perfect, S::Perfect,
                     S::Perfect, S::Perfect, S::Perfect},
                    -18.195230}),
    [](const auto &info) { return info.param.name; });

// Builds a 254-letter probe from a 12-letter pattern. Lengths 51 and 52 give 50 and 51 steps,
// which sit on either side of the 50-step bound that DeleteNNPropertyAt uses. A perfect duplex
// must match the doublet model in Gibbs and Tm at every length.
TEST(OligoMismatchTest, PerfectDuplexAgreesWithTheDoubletModel) {
    TOligoMismatch mismatch = ShippedModel();
    TOligoDoublet doublet(FindDataFile(DoubletEnergyFile));
    std::string probe;
    for (int i = 0; i < 254; ++i)
        probe += "ACGGTCATTGCA"[(i * 5 + i / 7) % 12];
    for (std::size_t length : {10u, 51u, 52u, 120u, 254u}) {
        mismatch.SetOligonucleotide(probe.substr(0, length));
        doublet.SetOligonucleotide(probe.substr(0, length));
        EXPECT_NEAR(mismatch.GetGibbs(), doublet.GetGibbs(), 1e-9) << length;
        EXPECT_NEAR(mismatch.GetTm(), doublet.GetTm(), 1e-9) << length;
        EXPECT_EQ(mismatch.SecondaryStrc().size(), length - 1);
    }
}

// GGAATTCC is its own reverse complement, so matching the doublet model's Tm shows the symmetry
// terms are applied here.
TEST(OligoMismatchTest, SymmetryTermsOnlyWhenTargetEqualsProbe) {
    TOligoMismatch model = ShippedModel();
    TOligoDoublet doublet(FindDataFile(DoubletEnergyFile));
    model.SetOligonucleotide("GGAATTCC");
    doublet.SetOligonucleotide("GGAATTCC");
    EXPECT_NEAR(model.GetTm(), doublet.GetTm(), 1e-9); // self-complementary
}

// After analysing a mismatched target and then the perfect one, the totals must equal those of a
// fresh model that was only given the probe. Nothing may carry over from the previous site.
TEST(OligoMismatchTest, EachSiteIsAnalysedAfresh) {
    // The search's path: probe, then target after target, each analysed.
    TOligoMismatch reused = ShippedModel();
    reused.SetOligonucleotide("GACCTGAGTCAG");
    reused.SetComplement("CTGACTTAGGTC");
    reused.CheckPairingProperties();
    reused.SetComplement("CTGACTCAGGTC"); // the perfect target
    reused.CheckPairingProperties();
    TOligoMismatch fresh = ShippedModel();
    fresh.SetOligonucleotide("GACCTGAGTCAG");
    EXPECT_EQ(reused.GetGibbs(), fresh.GetGibbs());
    EXPECT_EQ(reused.GetEntropy(), fresh.GetEntropy());
}

// Step indices start at 1: for ACGT, step 2 is CG/GC. Removing its -2.163920 leaves the two
// AC/TG-type steps. For a short duplex the indices 1 to 50 are accepted even past the last step,
// while 0 and 51 throw. A 60-base duplex accepts its 59th step, after which 58 AA/TT steps remain,
// and rejects index 60.
TEST(OligoMismatchTest, DeletingAStepTakesSteps1To50AndEveryStepOfALongerDuplex) {
    TOligoMismatch model = ShippedModel();
    model.SetOligonucleotide("ACGT");
    model.CheckPairingProperties();
    EXPECT_THROW(model.DeleteNNPropertyAt(0), UsageError);
    EXPECT_THROW(model.DeleteNNPropertyAt(51), UsageError);
    model.DeleteNNPropertyAt(4); // an empty step of a short duplex: nothing to remove
    model.DeleteNNPropertyAt(50);
    model.DeleteNNPropertyAt(2); // CG/GC
    EXPECT_NEAR(model.GetGibbs(), 2 * -1.452640, 1e-9);

    model.SetOligonucleotide(std::string(60, 'A'));
    model.CheckPairingProperties();
    model.DeleteNNPropertyAt(59); // steps of a longer duplex beyond 50
    EXPECT_NEAR(model.GetGibbs(), 58 * -1.014670, 1e-9);
    EXPECT_THROW(model.DeleteNNPropertyAt(60), UsageError);
}

} // namespace
} // namespace quintrel
