// Tests of hybrid/DegenerateSites: the plain probe a degenerate probe is
// scored as at a site.
#include "hybrid/DegenerateSites.hpp"

#include "thermo/EnergyFilePaths.hpp"
#include "thermo/OligoMismatch.hpp"

#include <gtest/gtest.h>

#include <string>

namespace quintrel {
namespace {

std::string Partner(const std::string &plain) {
    std::string site(plain.rbegin(), plain.rend());
    for (char &c : site)
        c = c == 'A' ? 'T' : c == 'T' ? 'A' : c == 'G' ? 'C' : 'G';
    return site;
}

double Gibbs(TOligoMismatch &model, const std::string &probe, const std::string &site) {
    model.SetOligonucleotide(probe);
    model.SetComplement(site);
    model.SetCheckEnds(true);
    model.CheckPairingProperties();
    return model.GetGibbs();
}

class DegenerateSitesTest : public ::testing::Test {
protected:
    TOligoMismatch model{FindDataFile(MismatchEnergyFile), FindDataFile(MismatchInitFile)};
};

// At a perfect site every code takes the base that pairs: the probe is
// scored as the plain probe that matches, whatever the case.
TEST_F(DegenerateSitesTest, PerfectSiteIsScoredAsTheMatchingPlainProbe) {
    const std::pair<const char *, const char *> cases[] = {
        {"GGACTACHVGGGTWTCTAAT", "GGACTACACGGGTATCTAAT"},
        {"GGACTACHVGGGTWTCTAAT", "GGACTACTGGGGTTTCTAAT"},
        {"gtgccagcmgccgcggtaa", "GTGCCAGCAGCCGCGGTAA"},
        {"CCTACGGGNGGCWGCAG", "CCTACGGGTGGCTGCAG"},
        {"GATTACA", "GATTACA"},
    };
    for (const auto &[probe, plain] : cases) {
        const std::string site = Partner(plain);
        EXPECT_EQ(ScoredProbe(model, probe, site), plain) << probe;
    }
}

// A code that pairs with nothing takes the base with the lowest free energy;
// one open code is settled exactly, over all its bases.
TEST_F(DegenerateSitesTest, UnpairedCodeTakesTheMostStableBase) {
    const std::string plain = "GGACTACACGGGTATCTAAT";
    std::string site = Partner(plain);
    for (const std::size_t at : {std::size_t{7}, std::size_t{13}}) {
        std::string mismatched = site;
        mismatched[plain.size() - 1 - at] = 'N'; // a target N pairs with nothing
        std::string probe = plain;
        probe[at] = 'N';
        const std::string scored = ScoredProbe(model, probe, mismatched);
        double best = 1e9;
        char bestBase = 0;
        for (char base : std::string("ACGT")) {
            probe[at] = base;
            const double g = Gibbs(model, probe, mismatched);
            if (g < best)
                best = g, bestBase = base;
        }
        probe[at] = bestBase;
        EXPECT_EQ(scored, probe) << at;
    }
    // Deterministic: the same probe and site, the same answer.
    site[3] = 'G';
    EXPECT_EQ(ScoredProbe(model, "GGACTACHVGGGTWTCTNNN", site),
              ScoredProbe(model, "GGACTACHVGGGTWTCTNNN", site));
}

} // namespace
} // namespace quintrel
