// Tests of thermo/DuplexEquilibrium: free energy and fraction bound away from
// the melting temperature, under every kind of condition.
#include "thermo/DuplexEquilibrium.hpp"

#include "ThermoTestFiles.hpp"
#include "thermo/OligoDoublet.hpp"
#include "thermo/OligoMismatch.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace quintrel {
namespace {

std::vector<TConditions> ConditionSets() {
    std::vector<TConditions> sets(6);
    sets[1].SaltCorrection = TSaltCorrection::scSantaLucia2004;
    sets[2].SaltCorrection = TSaltCorrection::scOwczarzy2004;
    sets[2].Na = 0.05;
    sets[3].SaltCorrection = TSaltCorrection::scOwczarzy2008; // a PCR buffer
    sets[3].Na = 0.05;
    sets[3].Mg = 0.0015;
    sets[3].DNTP = 0.0008;
    sets[4].Na = 0.9; // a FISH buffer
    sets[4].Formamide = 35;
    sets[4].FormamideCorrection = TFormamideCorrection::fcBlake1996;
    sets[5].DMSO = 10;
    return sets;
}

struct Duplex {
    TDuplexTotals totals;
    double tm;
};

Duplex DoubletDuplex(const std::string &Sequence, const TConditions &Conditions) {
    TOligoDoublet model(FindDataFile(DoubletEnergyFile));
    model.SetConditions(Conditions);
    model.SetConc(2.5e-7);
    model.SetOligonucleotide(Sequence);
    return {model.GetDuplexTotals(), model.GetTm()};
}

// Temperature at which half the strands are bound, found by bisection.
double HalfBound(const Duplex &d) {
    double low = d.tm - 40.0, high = d.tm + 40.0;
    for (int i = 0; i < 100; ++i) {
        const double mid = (low + high) / 2.0;
        (FractionBound(d.totals, d.tm, mid) > 0.5 ? low : high) = mid;
    }
    return (low + high) / 2.0;
}

TEST(DuplexEquilibriumTest, HalfBoundAtTmAndFallingWithTemperature) {
    for (const char *seq : {"TGCCGTTCACGTCGTAGCTG", "ATTATAATTTAGCAAT", "CGCGAATTCGCG"}) {
        for (const TConditions &c : ConditionSets()) {
            const Duplex d = DoubletDuplex(seq, c);
            SCOPED_TRACE(std::string(seq) + " at " + std::to_string(d.tm));
            EXPECT_NEAR(FractionBound(d.totals, d.tm, d.tm), 0.5, 1e-12);
            EXPECT_NEAR(HalfBound(d), d.tm, 0.05);
            double previous = 1.0;
            for (double t = -10.0; t <= 110.0; t += 5.0) {
                const double bound = FractionBound(d.totals, d.tm, t);
                EXPECT_LT(bound, previous) << t;
                EXPECT_GE(bound, 0.0);
                previous = bound;
            }
        }
    }
}

// Without a denaturant the entropy behind the Tm of the entropy corrections
// is the salt-corrected entropy itself: dG(T) = dH - T (dS + 0.368 N ln[Na+]).
TEST(DuplexEquilibriumTest, FreeEnergyFollowsTheCorrectedEntropy) {
    TConditions c;
    c.Na = 0.3;
    const Duplex d = DoubletDuplex("GCTGCCTCCCGTAGGAGT", c);
    const double entropy = d.totals.Entropy + 0.368 * 18 * std::log(0.3);
    for (double t : {25.0, 37.0, 46.0, 60.0})
        EXPECT_NEAR(GibbsAt(d.totals, d.tm, t), d.totals.Enthalpy - (t + 273.15) * entropy / 1000,
                    1e-9)
            << t;
    // At Tm, dG = R Tm ln C: the strand term alone.
    EXPECT_NEAR(GibbsAt(d.totals, d.tm, d.tm),
                1.987 * (d.tm + 273.15) * std::log(static_cast<double>(d.totals.StrandConc)) / 1000,
                1e-9);
}

// A mismatch takes strands off the target at the same temperature.
TEST(DuplexEquilibriumTest, MismatchBindsLessThanPerfectMatch) {
    TOligoMismatch model(FindDataFile(MismatchEnergyFile), FindDataFile(MismatchInitFile));
    model.SetConc(2.5e-7);
    double bound[2];
    const char *targets[] = {"CAGCTACGACGTGAACGGCA", "CAGCTACGACTTGAACGGCA"};
    for (int i = 0; i < 2; ++i) {
        model.SetOligonucleotide("TGCCGTTCACGTCGTAGCTG");
        model.SetComplement(targets[i]);
        const double tm = model.GetTm();
        bound[i] = FractionBound(model.GetDuplexTotals(), tm, 50.0);
    }
    EXPECT_GT(bound[0], 0.9);
    EXPECT_LT(bound[1], bound[0]);
}

} // namespace
} // namespace quintrel
