// The probe-side index: by votes, the candidates of the record's word index,
// in the same order once sorted by their order keys; by pieces and by pairs of
// parts, the sites of the brute-force search. Over records with other letters, records shorter
// than a probe, probes of several word sizes in one index, every strand rule.
#include "engine/ProbeSeedIndex.hpp"

#include "BruteForceOracle.hpp"
#include "engine/SeedSearch.hpp"
#include "engine/WordIndex.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace quintrel {
namespace {

using Candidates = std::vector<std::pair<std::int32_t, TStrand>>;

// Walks the list from First until Status reports EOL and copies each site's position and strand in
// list order, so comparing two Candidates vectors also compares their order.
Candidates Read(TSitesList &sites) {
    Candidates out;
    for (sites.First(); sites.Status() != linked::TStatus::EOL; sites.Next())
        out.emplace_back(sites.GetSite().Position, sites.GetSite().Strand);
    return out;
}

// A record of random bases with, now and then, N or another letter.
std::string RandomRecord(std::mt19937 &rng, int length) {
    std::string record;
    for (int i = 0; i < length; ++i) {
        const int roll = std::uniform_int_distribution<int>(0, 99)(rng);
        // A roll of 0 (one in a hundred) gives N, a roll of 1 gives one of R, Y, X or -, picked by
        // position modulo 4, and any other roll gives a base picked by the roll modulo 4.
        record += roll == 0 ? 'N' : roll == 1 ? "RYX-"[i % 4] : "ACGT"[roll % 4];
    }
    return record;
}

// For each strand rule and m from 0 to 3, the same probes go into three indexes, one per seed
// rule. Votes must yield what HashProbe yields from a word index of the record, in the same order.
// Pieces and pairs must yield exactly the brute-force site sets.
TEST(ProbeSeedIndexTest, VotesFindTheRecordIndexCandidatesAndPiecesTheSites) {
    std::mt19937 rng(17);
    std::size_t total = 0;
    for (TStrand strand : {TStrand::tsboth, TStrand::tsDirect, TStrand::tsComplementary})
        for (int m = 0; m <= 3; ++m) {
            const std::string source = RandomRecord(rng, 3000);
            // The seed m * 7 + 1 is different for each m, so each m draws its own probes.
            enginetest::ProbeDrawer drawer(source, static_cast<std::uint32_t>(m * 7 + 1));
            std::vector<std::string> probes;
            for (int p = 0; p < 12; ++p)
                probes.push_back(drawer.Draw(drawer.Uniform(8, 30), m + 1));
            probes.push_back("ACGTNACGTACGTTTGCA");   // a probe word with another letter
            probes.push_back("AAAAAAAAAAAAAAAAAAAA"); // words repeated in the probe
            TProbeSeedIndex index(strand, TSeedRule::Votes, m);
            TProbeSeedIndex pieces(strand, TSeedRule::Pieces, m);
            TProbeSeedIndex pairs(strand, TSeedRule::Pairs, m);
            std::vector<TProbeWords> words;
            for (const std::string &probe : probes) {
                const auto len = static_cast<std::int32_t>(probe.size());
                // The word size comes from each probe's own length and m, so probes of different
                // lengths put different word sizes into the same index.
                const std::int32_t w = CalculateWordSize(len, m);
                words.push_back(ProbeWords(probe, w));
                index.Add(probe, CalculateHitCutoff(len, w, m), words.back());
                pieces.Add(probe, CalculateHitCutoff(len, w, m), words.back());
                pairs.Add(probe, CalculateHitCutoff(len, w, m), words.back());
            }
            // Each index is finished only after every probe has been added, and before any Search.
            index.Finish();
            pieces.Finish();
            pairs.Finish();
            TSeedScratch scratch;
            TSitesList sites, expected;
            TVoteTable votes;
            TWordIndex records;
            // The lengths cover the whole source, records shorter than most probes (25, 12, 5) and
            // an empty record.
            for (int length : {3000, 600, 25, 12, 5, 0}) {
                std::string record = source.substr(0, static_cast<std::size_t>(length));
                if (length == 600)
                    record += std::string(40, 'A') + "NNNN" + record;
                std::vector<Candidates> found(probes.size());
                // The callback runs with a probe slot. Its sites are sorted by the index's order
                // key before being recorded, so found[slot] can be matched entry by entry against
                // HashProbe's list in Read order.
                index.Search(record, scratch, sites, [&](std::size_t slot, TSitesList &) {
                    std::vector<std::pair<std::uint64_t, TSite>> keyed;
                    for (sites.First(); sites.Status() != linked::TStatus::EOL; sites.Next())
                        keyed.emplace_back(index.OrderKey(record, slot, sites.GetSite()),
                                           sites.GetSite());
                    std::sort(keyed.begin(), keyed.end(),
                              [](const auto &a, const auto &b) { return a.first < b.first; });
                    for (const auto &[key, site] : keyed)
                        found[slot].emplace_back(site.Position, site.Strand);
                });
                const auto sitesOf = [&](const TProbeSeedIndex &seeded) {
                    std::vector<enginetest::SiteSet> out(probes.size());
                    // out[slot] stays alive across callbacks. An emplace that reports no insertion
                    // means the same position and strand came back for that probe, and the
                    // expectation fails.
                    seeded.Search(record, scratch, sites, [&](std::size_t slot, TSitesList &) {
                        for (sites.First(); sites.Status() != linked::TStatus::EOL; sites.Next())
                            EXPECT_TRUE(out[slot]
                                            .emplace(sites.GetSite().Position,
                                                     sites.GetSite().Strand == TStrand::tsDirect
                                                         ? 'd'
                                                         : 'c')
                                            .second); // each once
                    });
                    return out;
                };
                const std::vector<enginetest::SiteSet> pieceSites = sitesOf(pieces);
                const std::vector<enginetest::SiteSet> pairSites = sitesOf(pairs);
                for (std::size_t p = 0; p < probes.size(); ++p) {
                    // Direct sites are searched unless the rule is complementary only, and
                    // complementary sites unless it is direct only, so tsboth searches both
                    // strands.
                    const enginetest::SiteSet brute = enginetest::BruteForceSites(
                        record, probes[p], m, strand != TStrand::tsComplementary,
                        strand != TStrand::tsDirect);
                    EXPECT_EQ(pieceSites[p], brute) << "pieces of " << probes[p] << " m " << m;
                    EXPECT_EQ(pairSites[p], brute) << "pairs of " << probes[p] << " m " << m;
                    // expected is cleared for each probe. When the record is shorter than the
                    // probe's word size, HashProbe is skipped and the votes path must then find
                    // nothing.
                    expected.Clear();
                    if (record.size() >= static_cast<std::size_t>(words[p].WordSize)) {
                        // The record's word index is rebuilt for each probe with that probe's word
                        // size, because probes in one index can differ in word size.
                        records.Build(record, words[p].WordSize);
                        const auto len = static_cast<std::int32_t>(probes[p].size());
                        HashProbe(votes, probes[p], words[p], records,
                                  static_cast<std::int32_t>(record.size()),
                                  CalculateHitCutoff(len, words[p].WordSize, m), strand, expected);
                    }
                    total += found[p].size();
                    EXPECT_EQ(found[p], Read(expected))
                        << "probe " << probes[p] << " m " << m << " record " << record.size();
                }
            }
        }
    EXPECT_GT(total, 1000u); // the comparison is not between empty lists
}

} // namespace
} // namespace quintrel
