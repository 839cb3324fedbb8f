// Tests of engine/SeedSearch.
#include "engine/SeedSearch.hpp"

#include "engine/RunDriver.hpp"
#include "hybrid/OligoWindows.hpp"
#include "text/Errors.hpp"
#include "thermo/EnergyFilePaths.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <random>
#include <sstream>
#include <tuple>
#include <vector>

namespace quintrel {
namespace {

TEST(SeedSizingTest, WordSizeAndHitCutoff) {
    // {L, m, word size, hit cutoff}
    const std::vector<std::tuple<int, int, int, int>> cases{
        {20, 0, 9, 12}, {20, 1, 9, 3}, {20, 2, 6, 3}, {20, 3, 5, 1},  {8, 0, 8, 1}, {5, 5, 0, 0},
        {0, 0, 0, 0},   {4, 7, 0, 0},  {25, 2, 8, 2}, {60, 3, 9, 25}, {3, -1, 0, 4}};
    for (auto [len, m, w, cutoff] : cases) {
        EXPECT_EQ(CalculateWordSize(len, m), w) << len << "," << m;
        EXPECT_EQ(CalculateHitCutoff(len, w, m), cutoff) << len << "," << m;
    }
    EXPECT_EQ(GetNumChains(0), 1);
    EXPECT_EQ(GetNumChains(9), 262144);
    // Past 4^15 the 32-bit product wraps; the size is taken as a byte.
    EXPECT_EQ(GetNumChains(16), 0);
    EXPECT_EQ(GetNumChains(-1), 0);
    EXPECT_EQ(GetNumChains(257), 4);
}

TEST(SeedSizingTest, BadBases) {
    EXPECT_FALSE(SearchBadBases("ACGT"));
    EXPECT_TRUE(SearchBadBases("ACgT"));
    EXPECT_TRUE(SearchBadBases("ACNT"));
}

std::vector<std::uint32_t> Walk(TLookupTable &t, std::int32_t index) {
    std::vector<std::uint32_t> out;
    for (t.First(index); t.Status() != linked::TStatus::EOL; t.Next(index))
        out.push_back(t.GetPosition(index));
    return out;
}

TEST(MakeLookupTableTest, IndexesBaseWordsInIncreasingOrder) {
    TLookupTable t(GetNumChains(2));
    MakeLookupTable("ACACNACA", 2, t);
    EXPECT_EQ(Walk(t, PerfectHash("AC")), (std::vector<std::uint32_t>{1, 3, 6}));
    EXPECT_EQ(Walk(t, PerfectHash("CA")), (std::vector<std::uint32_t>{2, 7}));
    EXPECT_EQ(t.Count(PerfectHash("AA")), 0); // "CN" and "NA" are not indexed as anything
    std::ostringstream out;
    ShowHashData(t, 2, out);
    EXPECT_EQ(out.str(), "   0 : 0\n   1 : 3\n");
    // Words longer than the table was made for are refused, like single inserts.
    for (int w : {3, 16})
        EXPECT_THROW(MakeLookupTable("ACGTACGTACGTACGTACGT", w, t), UsageError) << w;
}

TEST(MakeLookupTableTest, ProbeTableHasNoBaseCheck) {
    TLookupTable t(GetNumChains(2));
    MakeProbeLookupTable("ANAC", 2, t);
    // AN and NA both code as AA: the N takes the code to its right, or 0.
    EXPECT_EQ(Walk(t, PerfectHash("AA")), (std::vector<std::uint32_t>{2, 1}));
    EXPECT_EQ(Walk(t, PerfectHash("AC")), (std::vector<std::uint32_t>{3}));
}

std::vector<std::pair<int, TStrand>> Candidates(std::string_view target, std::string_view probe,
                                                int m, TStrand strand) {
    const int w = CalculateWordSize(static_cast<int>(probe.size()), m);
    TLookupTable table(GetNumChains(w));
    MakeLookupTable(target, w, table);
    THashTablaclass d(1), c(1);
    TSitesList sites;
    HashProbe(d, c, 7, probe, w, table, static_cast<int>(target.size()),
              CalculateHitCutoff(static_cast<int>(probe.size()), w, m), strand, sites);
    std::vector<std::pair<int, TStrand>> out;
    for (sites.First(); sites.Status() != linked::TStatus::EOL; sites.Next())
        out.emplace_back(sites.GetSite().Position, sites.GetSite().Strand);
    return out;
}

TEST(HashProbeTest, FindsBothStrandsWithReverseComplementPositions) {
    // A direct site is where the target holds the probe itself (CGGTT at
    // 10); a complementary one where it holds the probe's reverse complement
    // (AACCG at 3), counted on the reverse complement: 15 - 3 - 5 + 2 = 9.
    const std::string target = "GGAACCGTTCGGTTA"; // 15 bases
    EXPECT_EQ(Candidates(target, "CGGTT", 0, TStrand::tsboth),
              (std::vector<std::pair<int, TStrand>>{{10, TStrand::tsDirect},
                                                    {9, TStrand::tsComplementary}}));
}

} // namespace
} // namespace quintrel

namespace quintrel {
namespace {

std::vector<std::pair<int, TStrand>> Read(TSitesList &sites) {
    std::vector<std::pair<int, TStrand>> out;
    for (sites.First(); sites.Status() != linked::TStatus::EOL; sites.Next())
        out.emplace_back(sites.GetSite().Position, sites.GetSite().Strand);
    return out;
}

// The sorted vote count must give the hashed one's candidates in its order,
// whatever order the chains hold their positions in.
TEST(HashProbeTest, SortedVotesMatchHashedVotes) {
    std::mt19937 rng(7);
    std::string target(3000, 'A');
    for (char &c : target)
        c = "ACGT"[rng() % 4];
    for (std::size_t i = 0; i < 600; ++i) // repeats, so that starts collect many votes
        target[2000 + i] = target[100 + i];
    for (int m = 0; m <= 3; ++m) {
        for (int k = 0; k < 20; ++k) {
            const int len = 12 + static_cast<int>(rng() % 30);
            const std::size_t at = rng() % (target.size() - len);
            std::string probe = target.substr(at, static_cast<std::size_t>(len));
            probe[rng() % probe.size()] = "ACGTN"[rng() % 5];
            const int w = CalculateWordSize(len, m);
            const int cutoff = CalculateHitCutoff(len, w, m);
            // Chains in scrambled order: insert the words one by one, randomly.
            TLookupTable table(GetNumChains(w));
            std::vector<int> starts(target.size() - w + 1);
            std::iota(starts.begin(), starts.end(), 1);
            std::shuffle(starts.begin(), starts.end(), rng);
            for (int s : starts)
                table.Insert(std::string_view(target).substr(s - 1, w), s);
            for (TStrand strand : {TStrand::tsDirect, TStrand::tsComplementary, TStrand::tsboth}) {
                THashTablaclass d(1), c(1);
                TVoteTable votes;
                TSitesList hashed, sorted;
                HashProbe(d, c, 13, probe, w, table, 3000, cutoff, strand, hashed);
                HashProbe(votes, probe, w, table, 3000, cutoff, strand, sorted);
                ASSERT_EQ(Read(hashed), Read(sorted)) << probe << " m=" << m;
            }
        }
    }
}

// A long exact probe needs more votes than a byte holds.
TEST(HashProbeTest, LongProbesReachThresholdsAbove255) {
    std::mt19937 rng(11);
    std::string target(1200, 'A');
    for (char &c : target)
        c = "ACGT"[rng() % 4];
    for (int len : {250, 300, 600}) {
        const std::string probe = target.substr(100, static_cast<std::size_t>(len));
        const int w = CalculateWordSize(len, 0);
        const int cutoff = CalculateHitCutoff(len, w, 0);
        TLookupTable table(GetNumChains(w));
        MakeLookupTable(target, w, table);
        TVoteTable votes;
        TSitesList sites;
        HashProbe(votes, probe, w, table, 1200, cutoff, TStrand::tsboth, sites);
        EXPECT_EQ(Read(sites), (std::vector<std::pair<int, TStrand>>{{101, TStrand::tsDirect}}))
            << len;
    }
}

// The index the run shares between threads gives the lookup table's
// candidates in the same order: long targets (an offset per word code) and
// short ones (codes sorted), with non-bases in target and probes, on every
// strand choice, also where the counter has to spill its votes by key range.
TEST(HashProbeTest, WordIndexMatchesLookupTable) {
    std::mt19937 rng(3);
    for (std::size_t length : {300u, 3000u, 70000u}) {
        std::string target(length, 'A');
        for (char &c : target)
            c = "ACGTN"[rng() % (rng() % 50 == 0 ? 5 : 4)];
        for (std::size_t i = 0; i + 40 < length && i < 600; ++i) // repeats: many votes a start
            target[length / 2 + i % 40] = target[i % 40];
        TVoteTable listed, indexed; // reused from probe to probe, as in a run
        for (int m = 0; m <= 3; ++m) {
            for (int k = 0; k < 12; ++k) {
                const int len = 8 + static_cast<int>(rng() % 40);
                std::string probe =
                    target.substr(rng() % (length - len), static_cast<std::size_t>(len));
                probe[rng() % probe.size()] = "ACGTN"[rng() % 5];
                const int w = CalculateWordSize(len, m);
                const int cutoff = CalculateHitCutoff(len, w, m);
                TLookupTable table(GetNumChains(w));
                MakeLookupTable(target, w, table);
                TWordIndex index;
                index.Build(target, w);
                for (TStrand strand :
                     {TStrand::tsDirect, TStrand::tsComplementary, TStrand::tsboth}) {
                    TSitesList fromTable, fromIndex;
                    HashProbe(listed, probe, w, table, static_cast<std::int32_t>(length), cutoff,
                              strand, fromTable);
                    HashProbe(indexed, probe, index, static_cast<std::int32_t>(length), cutoff,
                              strand, fromIndex);
                    ASSERT_EQ(Read(fromTable), Read(fromIndex))
                        << probe << " m=" << m << " length " << length;
                }
            }
        }
    }
}

// A degenerate probe's words stand for their plain variants: the word index,
// the lookup table and the start-by-start scan give the same candidates (the
// scan in position order), and a plain probe keeps its one code per word.
TEST(HashProbeTest, DegenerateProbesSeedAsTheyScan) {
    std::mt19937 rng(29);
    const std::string letters = "ACGTACGTRYSWKMBDHVNacgtn";
    std::string target(6000, 'A');
    for (char &c : target)
        c = "ACGTN"[rng() % (rng() % 60 == 0 ? 5 : 4)];
    const auto sorted = [](std::vector<std::pair<int, TStrand>> v) {
        std::sort(v.begin(), v.end());
        return v;
    };
    TVoteTable votes;
    for (int m = 0; m <= 3; ++m) {
        for (int k = 0; k < 10; ++k) {
            const int len = 12 + static_cast<int>(rng() % 30);
            std::string probe = target.substr(rng() % (target.size() - len), std::size_t(len));
            for (int c = 1 + static_cast<int>(rng() % 6); c > 0; --c)
                probe[rng() % probe.size()] = letters[rng() % letters.size()];
            const int w = CalculateWordSize(len, m);
            const int cutoff = CalculateHitCutoff(len, w, m);
            const TProbeWords words = ProbeWords(probe, w);
            ASSERT_FALSE(words.Scan) << probe;
            EXPECT_EQ(ProbeWords(probe, w, 0).Scan, words.Variants > std::uint64_t(len - w + 1));
            TWordIndex index;
            index.Build(target, w);
            TLookupTable table(GetNumChains(w));
            MakeLookupTable(target, w, table);
            const auto n = static_cast<std::int32_t>(target.size());
            for (TStrand strand : {TStrand::tsDirect, TStrand::tsComplementary, TStrand::tsboth}) {
                TSitesList viaIndex, viaTable, scanned;
                HashProbe(votes, probe, words, index, n, cutoff, strand, viaIndex);
                HashProbe(votes, probe, w, table, n, cutoff, strand, viaTable);
                ScanProbe(probe, target, w, cutoff, strand, scanned);
                EXPECT_EQ(Read(viaTable), Read(viaIndex)) << probe << " m=" << m;
                const auto inOrder = Read(scanned);
                EXPECT_EQ(sorted(Read(viaIndex)), sorted(inOrder)) << probe << " m=" << m;
                EXPECT_TRUE(std::is_sorted(inOrder.begin(), inOrder.end(), [](auto a, auto b) {
                    return std::pair{a.second, a.first} < std::pair{b.second, b.first};
                }));
            }
            TSitesList none;
            if (ProbeWords(probe, w, 0).Scan) {
                EXPECT_THROW(HashProbe(votes, probe, ProbeWords(probe, w, 0), index, n, cutoff,
                                       TStrand::tsboth, none),
                             UsageError);
            }
        }
    }
    const TProbeWords plain = ProbeWords("GATTACAGG", 4);
    EXPECT_EQ(plain.Shift, (std::vector<std::int32_t>{0, 1, 2, 3, 4, 5}));
    EXPECT_EQ(plain.Direct[0], PerfectHash("GATT"));
    EXPECT_EQ(plain.Complementary[5], PerfectHash("CCTG"));
    EXPECT_EQ(ProbeWords("GNTTACAGG", 4).Direct.size(), 2u * 4u + 4u);
}

// Thresholds past 65,535 votes are reached: a long exact probe, through
// either index and one vote at a time.
TEST(HashProbeTest, ThresholdsAbove65535AreReached) {
    std::mt19937 rng(13);
    std::string target(70100, 'A');
    for (char &c : target)
        c = "ACGT"[rng() % 4];
    const std::string probe = target.substr(50, 70000);
    const int w = CalculateWordSize(70000, 0);
    const int cutoff = CalculateHitCutoff(70000, w, 0);
    ASSERT_GT(cutoff, 65535);
    const std::vector<std::pair<int, TStrand>> expected{{51, TStrand::tsDirect}};
    TLookupTable table(GetNumChains(w));
    MakeLookupTable(target, w, table);
    TWordIndex index;
    index.Build(target, w);
    TVoteTable votes;
    TSitesList viaTable, viaIndex;
    HashProbe(votes, probe, w, table, 70100, cutoff, TStrand::tsboth, viaTable);
    HashProbe(votes, probe, index, 70100, cutoff, TStrand::tsboth, viaIndex);
    EXPECT_EQ(Read(viaTable), expected);
    EXPECT_EQ(Read(viaIndex), expected);
    votes.Reset(1);
    for (int v = 1; v < 70000; ++v)
        ASSERT_FALSE(votes.Vote(9, 1, 70000)) << v;
    EXPECT_TRUE(votes.Vote(9, 1, 70000));
    EXPECT_FALSE(votes.Vote(9, 1, 70000));
}

// One short probe with many mismatches casts votes on most starts (words of
// one base): the counter stays within a few bytes per possible start, and
// shrinks again for the next, small probe.
TEST(HashProbeTest, VoteStorageIsBoundedByThePossibleStarts) {
    std::mt19937 rng(17);
    std::string target(200000, 'A');
    for (char &c : target)
        c = "ACGT"[rng() % 4];
    const std::string probe = target.substr(1000, 20);
    TWordIndex index;
    index.Build(target, CalculateWordSize(20, 10));
    TVoteTable votes;
    TSitesList sites;
    HashProbe(votes, probe, index, 200000, CalculateHitCutoff(20, 1, 10), TStrand::tsboth, sites);
    const std::size_t keys = 2 * 200000;
    EXPECT_LE(votes.Bytes(), 5 * keys); // the votes cast: 20 per start and strand
    EXPECT_GT(sites.Count(), 1000);
    TWordIndex small;
    small.Build(target, 9);
    HashProbe(votes, target.substr(500, 30), small, 200000, 12, TStrand::tsboth, sites);
    EXPECT_LE(votes.Bytes(), keys / 2);
}

// Each probe starts from an empty count, also once the probe counter has
// gone round.
TEST(HashProbeTest, VoteTableStartsEveryProbeAfresh) {
    TVoteTable votes;
    for (int probe = 0; probe < 70000; ++probe) {
        votes.Reset(1);
        ASSERT_FALSE(votes.Vote(5, 0, 2)) << probe;
        ASSERT_TRUE(votes.Vote(5, 0, 2)) << probe;
        ASSERT_FALSE(votes.Vote(5, 0, 2)) << probe; // reported once
        ASSERT_TRUE(votes.Vote(5, 1, 1)) << probe;  // the other strand counts apart
    }
}

TEST(HashProbeTest, DirectOnlyFormAndUnsearchableProbes) {
    const std::string target = "GGAACCGTTCGGTTA";
    TLookupTable table(GetNumChains(5));
    MakeLookupTable(target, 5, table);
    THashTablaclass votes(1);
    TSitesList sites;
    HashProbeOld(votes, 7, "CGGTT", 5, table, 15, 1, sites);
    EXPECT_EQ(Read(sites), (std::vector<std::pair<int, TStrand>>{{10, TStrand::tsDirect}}));
    sites.Clear();
    // Word size 0, or words longer than the table was built for: no search.
    HashProbeOld(votes, 7, "CGGTT", 0, table, 15, 0, sites);
    HashProbeOld(votes, 7, "CGGTTA", 6, table, 15, 1, sites);
    // 4^16 does not fit in 32 bits: such words are beyond any table.
    HashProbeOld(votes, 7, "TTTTTTTTTTTTTTTTT", 16, table, 15, 1, sites);
    EXPECT_EQ(sites.Count(), 0);
}

} // namespace
} // namespace quintrel

namespace quintrel {
namespace {

class KefHybridizationTest : public ::testing::Test {
protected:
    KefHybridizationTest()
        : dna_(FindDataFile(MismatchEnergyFile), FindDataFile(MismatchInitFile)) {
        // The probe's own bases three times on the direct strand: once with a
        // mismatch (position 3), then twice exactly (positions 23 and 43).
        const std::string probe = kProbe;
        std::string oneOff = probe;
        oneOff[5] = oneOff[5] == 'A' ? 'C' : 'A';
        dna_.SetSequence("TT" + oneOff + "GGGGGGGG" + probe + "CCCCCCCC" + probe + "TT");
        for (int p : {3, 23, 43})
            sites_.Insert(TSite{p, TStrand::tsDirect});
    }
    std::vector<THybSite> Run(int m, double cutoff, TAllowed allowed, TResultStorage storage) {
        THybSitesList out;
        KefHybridization(dna_, sites_, kProbe, 0, m, cutoff, allowed, storage, out);
        std::vector<THybSite> sites;
        for (out.First(); out.Status() != linked::TStatus::EOL; out.Next())
            sites.push_back(out.GetSite());
        return sites;
    }
    static constexpr const char *kProbe = "GATTCGTACGCA";
    TDNAoligoMismatch dna_;
    TSitesList sites_;
};

TEST_F(KefHybridizationTest, AcceptsByMismatchesThenEnergy) {
    const auto all = Run(1, 0.0, TAllowed::minorequal, TResultStorage::rsAllSites);
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[0].Sequence, GetComplement(dna_.Sequence().substr(2, 12)));
    EXPECT_EQ(Compare(kProbe, all[0].Sequence), 1);
    EXPECT_EQ(Compare(kProbe, all[1].Sequence), 0);
    EXPECT_GT(all[0].G, all[1].G); // the mismatch costs stability
    EXPECT_EQ(all[1].G, all[2].G);
    // Without mismatches allowed, the first site is dropped before scoring,
    // unless every site counts.
    EXPECT_EQ(Run(0, 0.0, TAllowed::minorequal, TResultStorage::rsAllSites).size(), 2u);
    EXPECT_EQ(Run(0, 0.0, TAllowed::allsites, TResultStorage::rsAllSites).size(), 3u);
    // The cutoff is strict.
    EXPECT_EQ(Run(1, all[1].G, TAllowed::minorequal, TResultStorage::rsAllSites).size(), 0u);
    EXPECT_EQ(Run(1, all[0].G, TAllowed::minorequal, TResultStorage::rsAllSites).size(), 2u);
}

TEST_F(KefHybridizationTest, MostStableKeepsTheFirstOfEqualEnergies) {
    const auto best = Run(1, 0.0, TAllowed::minorequal, TResultStorage::rsMoreStableSite);
    ASSERT_EQ(best.size(), 1u);
    EXPECT_EQ(best[0].Position, 23);
}

} // namespace
} // namespace quintrel
