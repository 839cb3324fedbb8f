// Tests of thermo/SaltCorrection: the melting temperature under conditions
// against MELTING 5 and against the formulas' own properties.
#include "thermo/SaltCorrection.hpp"

#include "ThermoTestFiles.hpp"
#include "thermo/OligoDoublet.hpp"
#include "thermo/OligoMismatch.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <map>
#include <sstream>

namespace quintrel {
namespace {

// MELTING prints two decimals and takes R = 1.99 cal/(K mol) where the suite
// takes 1.987, which alone moves Tm by up to 0.05 C.
constexpr double kMeltingTolerance = 0.1;
constexpr double kStrandConc = 2e-6; // mol/L, as MELTING's -P in the reference runs

TConditions Salt(TSaltCorrection Correction, double Na, double Mg = 0.0, double DNTP = 0.0) {
    TConditions c;
    c.SaltCorrection = Correction;
    c.Na = Na;
    c.Mg = Mg;
    c.DNTP = DNTP;
    return c;
}

TConditions Solvent(double Formamide, TFormamideCorrection Correction, double DMSO) {
    TConditions c;
    c.Na = 1.0;
    c.Formamide = Formamide;
    c.FormamideCorrection = Correction;
    c.DMSO = DMSO;
    return c;
}

// The conditions of bench/thermo/compare-melting.sh, by its names.
const std::map<std::string, TConditions> &BenchConditions() {
    using S = TSaltCorrection;
    using F = TFormamideCorrection;
    static const std::map<std::string, TConditions> m{
        {"na1", Salt(S::scStandard, 1.0)},
        {"na005_santalucia2004", Salt(S::scSantaLucia2004, 0.05)},
        {"na005_owczarzy2004", Salt(S::scOwczarzy2004, 0.05)},
        {"mg", Salt(S::scOwczarzy2008, 0.0, 0.0015)},
        {"na005_mg", Salt(S::scOwczarzy2008, 0.05, 0.0015)},
        {"na005_mg_dntp", Salt(S::scOwczarzy2008, 0.05, 0.0015, 0.0008)},
        {"formamide10_linear", Solvent(10, F::fcLinear, 0)},
        {"formamide006M_blake", Solvent(0.06 * 45.04 / 11.3, F::fcBlake1996, 0)},
        {"dmso10", Solvent(0, F::fcLinear, 10)},
    };
    return m;
}

double DoubletTm(const std::string &Sequence, const TConditions &Conditions) {
    TOligoDoublet model(FindDataFile(DoubletEnergyFile));
    model.SetConditions(Conditions);
    model.SetConc(kStrandConc);
    model.SetOligonucleotide(Sequence);
    return model.GetTm();
}

double MismatchTm(const std::string &Sequence, const TConditions &Conditions) {
    TOligoMismatch model(FindDataFile(MismatchEnergyFile), FindDataFile(MismatchInitFile));
    model.SetConditions(Conditions);
    model.SetConc(kStrandConc);
    model.SetOligonucleotide(Sequence);
    return model.GetTm();
}

// 30 duplexes under 9 conditions, MELTING 5.2.0's values as the bench script
// wrote them (-H dnadna -nn all97 -P 2e-6 and the matching -E, -ion, -for,
// -DMSO); the mismatch model over the perfect complement gives the same.
TEST(SaltCorrectionTest, EqualsMeltingOnThirtyDuplexesUnderNineConditions) {
    std::ifstream in(QUINTREL_TEST_DIR "/thermo/data/melting_reference.tsv");
    ASSERT_TRUE(in) << "melting_reference.tsv";
    std::string line;
    std::getline(in, line); // header
    int rows = 0;
    double worst = 0.0;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string sequence, condition;
        double melting = 0.0;
        fields >> sequence >> condition >> melting;
        ASSERT_EQ(BenchConditions().count(condition), 1u) << condition;
        const TConditions &c = BenchConditions().at(condition);
        const double tm = DoubletTm(sequence, c);
        EXPECT_NEAR(tm, melting, kMeltingTolerance) << sequence << " " << condition;
        EXPECT_NEAR(MismatchTm(sequence, c), tm, 1e-9) << sequence << " " << condition;
        worst = std::max(worst, std::fabs(tm - melting));
        ++rows;
    }
    EXPECT_EQ(rows, 30 * 9);
    RecordProperty("largest_difference", std::to_string(worst));
}

// Values of the R wrapper of MELTING 5 in its own tests (2 uM strands,
// CCAGCCAGTCTCTCC at 69 mM Na+; CAGCCTCGTCGCAGC otherwise).
TEST(SaltCorrectionTest, EqualsPublishedMeltingValues) {
    using S = TSaltCorrection;
    using F = TFormamideCorrection;
    const struct {
        const char *sequence;
        TConditions conditions;
        double melting;
    } cases[] = {
        {"CCAGCCAGTCTCTCC", Salt(S::scOwczarzy2004, 0.069), 56.70492},
        {"CCAGCCAGTCTCTCC", Salt(S::scSantaLucia2004, 0.069), 54.15157},
        {"CAGCCTCGTCGCAGC", Salt(S::scStandard, 1.0), 72.90154},
        {"CAGCCTCGTCGCAGC", Salt(S::scOwczarzy2008, 0.0, 0.0015), 65.52043},
        {"CAGCCTCGTCGCAGC", Salt(S::scOwczarzy2008, 0.069, 0.0015), 65.83371},
        {"CAGCCTCGTCGCAGC", Solvent(0, F::fcLinear, 10), 65.40154},
        {"CAGCCTCGTCGCAGC", Solvent(10, F::fcLinear, 0), 66.40154},
        {"CAGCCTCGTCGCAGC", Solvent(0.06 * 45.04 / 11.3, F::fcBlake1996, 0), 72.74867},
    };
    for (const auto &k : cases)
        EXPECT_NEAR(DoubletTm(k.sequence, k.conditions), k.melting, kMeltingTolerance)
            << k.sequence << " " << k.melting;
}

// primer3's own table of tests (after its fix of the Owczarzy length term):
// 50 nM strands, 50 mM K+, 1.5 mM Mg2+, 0.8 mM dNTP, SantaLucia's parameters
// with the Owczarzy 2008 correction, R = 1.987 as here.
TEST(SaltCorrectionTest, EqualsPrimer3UnderAPcrBuffer) {
    TOligoDoublet model(FindDataFile(DoubletEnergyFile));
    model.SetConditions(Salt(TSaltCorrection::scOwczarzy2008, 0.05, 0.0015, 0.0008));
    model.SetConc(5e-8);
    model.SetOligonucleotide("TGCCGTTCACGTCGTAGCTG");
    EXPECT_NEAR(model.GetTm(), 62.043487, 0.01);
}

TEST(SaltCorrectionTest, Owczarzy2008FallsBackToTheMonovalentFormBelowTheRatio) {
    const std::string seq = "TGCCGTTCACGTCGTAGCTG";
    const double monovalent = DoubletTm(seq, Salt(TSaltCorrection::scOwczarzy2004, 0.05));
    // sqrt(1e-4) / 0.05 = 0.2: below 0.22; all Mg bound by dNTP: no free Mg.
    EXPECT_EQ(DoubletTm(seq, Salt(TSaltCorrection::scOwczarzy2008, 0.05, 1e-4)), monovalent);
    EXPECT_EQ(DoubletTm(seq, Salt(TSaltCorrection::scOwczarzy2008, 0.05, 0.001, 0.002)),
              monovalent);
    EXPECT_EQ(DoubletTm(seq, Salt(TSaltCorrection::scOwczarzy2008, 0.05)), monovalent);
    // Mg2+ stabilises; dNTP take some of it away again.
    const double mg = DoubletTm(seq, Salt(TSaltCorrection::scOwczarzy2008, 0.05, 0.0015));
    const double dntp = DoubletTm(seq, Salt(TSaltCorrection::scOwczarzy2008, 0.05, 0.0015, 8e-4));
    EXPECT_GT(mg, dntp);
    EXPECT_GT(dntp, monovalent);
}

TEST(SaltCorrectionTest, EveryCorrectionIsZeroAtOneMolarSodium) {
    const std::string seq = "GCTGCCTCCCGTAGGAGT";
    const double standard = DoubletTm(seq, Salt(TSaltCorrection::scStandard, 1.0));
    for (auto s : {TSaltCorrection::scSantaLucia2004, TSaltCorrection::scOwczarzy2004,
                   TSaltCorrection::scOwczarzy2008})
        EXPECT_NEAR(DoubletTm(seq, Salt(s, 1.0)), standard, 1e-9) << SaltCorrectionName(s);
}

TEST(SaltCorrectionTest, DenaturantsShiftByTheirFactors) {
    const double fGC = 0.6;
    EXPECT_DOUBLE_EQ(SolventShift(Solvent(10, TFormamideCorrection::fcLinear, 0), fGC), -6.5);
    EXPECT_DOUBLE_EQ(SolventShift(Solvent(35, TFormamideCorrection::fcBlake1996, 0), fGC),
                     (0.453 * fGC - 2.88) * 35 * 11.3 / 45.04);
    TConditions dmso = Solvent(0, TFormamideCorrection::fcLinear, 10);
    EXPECT_DOUBLE_EQ(SolventShift(dmso, fGC), -7.5);
    dmso.DMSOFactor = 0.6; // Musielski et al. 1981, primer3's default
    EXPECT_DOUBLE_EQ(SolventShift(dmso, fGC), -6.0);
    EXPECT_DOUBLE_EQ(SolventShift(Solvent(10, TFormamideCorrection::fcLinear, 10), fGC), -14.0);
    EXPECT_NEAR(FormamideMolar(100), 25.089, 1e-3); // neat formamide, 1.13 g/mL
}

} // namespace
} // namespace quintrel
