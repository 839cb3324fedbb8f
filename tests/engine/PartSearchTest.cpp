// The part search must hand on exactly the candidates of the word votes that
// have at most m mismatches, in the same order, on either strand; and those
// must be the brute-force sites. Probes are drawn to hit the parts' edges:
// mismatches on the first and last base of a part and in the bases after the
// last part, lengths that m + 2 does not divide, m close to L / 2, probes
// longer than a packed word, and a target with non-bases.
#include "engine/PartSearch.hpp"
#include "BruteForceOracle.hpp"
#include "EngineTestFiles.hpp"
#include "engine/SeedSearch.hpp"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace quintrel {
namespace {

using TOrdered = std::vector<std::pair<std::int32_t, char>>;

std::string LoadTarget() {
    const std::string text =
        enginetest::Slurp(std::string(QUINTREL_TEST_DIR) + "/engine/data/lambda_slice.fa");
    std::string seq;
    for (std::size_t i = text.find('\n'); i < text.size(); ++i)
        if (text[i] != '\n')
            seq.push_back(text[i]);
    // Non-bases: an N run, lower case, a lone N.
    seq.replace(5000, 12, "NNNNNNNNNNNN");
    seq.replace(9000, 5, "acgta");
    seq[15000] = 'N';
    return seq;
}

TOrdered Read(TSitesList &sites) {
    TOrdered out;
    for (sites.First(); sites.Status() != linked::TStatus::EOL; sites.Next())
        out.emplace_back(sites.GetSite().Position,
                         sites.GetSite().Strand == TStrand::tsDirect ? 'd' : 'c');
    return out;
}

// The votes' candidates that the brute force counts within m mismatches.
TOrdered VotedSites(const std::string &target, const std::string &probe, const TPartQuery &q,
                    const TWordIndex &index) {
    TVoteTable votes;
    TSitesList sites;
    HashProbe(votes, probe, index, static_cast<std::int32_t>(target.size()), q.HitCutoff, q.Strand,
              sites);
    const enginetest::SiteSet exact =
        enginetest::BruteForceSites(target, probe, q.Mismatches, true, true);
    TOrdered kept;
    for (const auto &site : Read(sites))
        if (exact.contains(site))
            kept.push_back(site);
    return kept;
}

// A window of the target (either strand) with substitutions on the edges
// of the parts and in the tail, up to m + 1 of them.
std::string EdgeProbe(enginetest::ProbeDrawer &drawer, const std::string &target, int length,
                      int m) {
    std::string probe = drawer.Draw(length, 0);
    const int s = length / (m + 2);
    std::vector<int> edges = {0, length - 1};
    for (int k = 1; k <= m + 2; ++k)
        edges.insert(edges.end(), {k * s - 1, std::min(k * s, length - 1)});
    const int changes = drawer.Uniform(0, m + 1);
    for (int c = 0; c < changes; ++c) {
        char &base = probe[static_cast<std::size_t>(
            edges[drawer.Uniform(0, static_cast<int>(edges.size()) - 1)])];
        base = "ACGT"[(std::string_view("ACGT").find(base) + drawer.Uniform(1, 3)) % 4];
    }
    (void)target;
    return probe;
}

TEST(PartSearchTest, SameSitesInTheSameOrderAsTheVotes) {
    const std::string target = LoadTarget();
    enginetest::ProbeDrawer drawer(target, 7331);
    // (length, m): even and uneven parts, parts shorter than the seed's
    // halves, m near L / 2, probes across 32 and 64 bases.
    const std::vector<std::pair<int, int>> cases = {{20, 2}, {21, 2}, {23, 2}, {25, 3}, {12, 5},
                                                    {10, 4}, {9, 5},  {15, 6}, {33, 1}, {50, 5},
                                                    {64, 0}, {70, 2}, {40, 9}, {18, 0}};
    int sitesSeen = 0;
    for (const auto &[length, m] : cases) {
        const std::int32_t w = CalculateWordSize(length, m);
        TWordIndex words;
        words.Build(target, w);
        TSeedIndex seeds;
        seeds.Build(target, SeedShapes(PartLayout(length, m, HalfCap(target.size()))));
        for (int k = 0; k < 24; ++k) {
            const std::string probe =
                k % 3 == 0 ? drawer.Draw(length, m + 1) : EdgeProbe(drawer, target, length, m);
            for (TStrand strand : {TStrand::tsboth, TStrand::tsDirect, TStrand::tsComplementary}) {
                const TPartQuery q{m, w, CalculateHitCutoff(length, w, m), strand};
                TSitesList sites;
                PartSeedProbe(seeds, target, probe, q, sites);
                const TOrdered found = Read(sites);
                EXPECT_EQ(found, VotedSites(target, probe, q, words))
                    << "L = " << length << ", m = " << m << ", probe " << probe;
                const enginetest::SiteSet expected = enginetest::BruteForceSites(
                    target, probe, m, strand != TStrand::tsComplementary,
                    strand != TStrand::tsDirect);
                EXPECT_EQ(enginetest::SiteSet(found.begin(), found.end()), expected)
                    << "L = " << length << ", m = " << m << ", probe " << probe;
                sitesSeen += static_cast<int>(expected.size());
            }
        }
    }
    EXPECT_GT(sitesSeen, 500);
}

} // namespace
} // namespace quintrel
