// Seed sizing, candidate search and site verification of the hybridization
// engine.
//
// A probe of length L that pairs with a site with at most m mismatches shares
// at least L - w(m + 1) + 1 exact words of size w with it (each mismatch spoils
// at most w words). Indexing the target by its words of size w and letting
// every shared word vote for the probe start it implies therefore finds every
// such site once the start has that many votes.
#pragma once

#include "engine/SiteLists.hpp"
#include "engine/VoteTables.hpp"
#include "engine/WordIndex.hpp"
#include "hybrid/RunTypes.hpp"
#include "hybrid/SiteMismatches.hpp"
#include "stats/WordHash.hpp"

#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace quintrel {

class TDNAoligoMismatch;
class Tdnaclass;

// Seed word size: L / (m + 1) truncated, L itself for exact search of short
// probes, never above 9 (4^9 chains); 0 when nothing can be seeded
// (m < 0, L <= 0 or m >= L).
std::int32_t CalculateWordSize(std::int32_t ProbeLen, std::int32_t Mismatches);
// Votes a start needs: L - w(m + 1) + 1, at least 1; 0 when w or m rule out a search.
std::int32_t CalculateHitCutoff(std::int32_t ProbeLen, std::int32_t WordSize,
                                std::int32_t Mismatches);
// 4 to the power WordSize (taken as a byte).
std::int32_t GetNumChains(std::int32_t WordSize);
// True when SubSeq holds a character other than upper-case A, C, G, T.
bool SearchBadBases(std::string_view SubSeq);

// Indexes every word of `WordSize` bases of `Sequence` made of A, C, G, T
// only, at its 1-based start; chains read back in increasing position order.
// UsageError when the table has fewer chains than such words need.
void MakeLookupTable(std::string_view Sequence, std::int32_t HashSize, TLookupTable &Table);
// The same over a sequence object's bases.
void MakeLookupTable(const Tdnaclass &DNA, std::int32_t HashSize, TLookupTable &Table);
// Indexes the probe's own words, positions 1 upward, without a base check.
void MakeProbeLookupTable(std::string_view Probe, std::int32_t HashSize, TLookupTable &Table);
// One line per chain: its index right-aligned in 4 columns, " : ", its length.
void ShowHashData(TLookupTable &Table, std::int32_t NoChains, std::ostream &Out);

// Candidate starts of `Probe` in a target of `DNALen` bases indexed in
// `Table` with words of `HashSize`: every start that collects `HitCutoff`
// word votes is appended to `Sites` once per strand, in the order it reaches
// the threshold. Complementary-strand starts count on the reverse complement
// of the target. The vote tables are emptied and sized to `PHSize` buckets
// for the strands searched; their storage is reused from call to call.
void HashProbe(THashTablaclass &PosArrayD, THashTablaclass &PosArrayC, std::int32_t PHSize,
               std::string_view Probe, std::int32_t HashSize, const TLookupTable &Table,
               std::int32_t DNALen, std::int32_t HitCutoff, TStrand Strand, TSitesList &Sites);
// The same candidates in the same order, counted for both strands in one
// TVoteTable reused from probe to probe, whose storage stays within the
// possible starts.
void HashProbe(TVoteTable &Votes, std::string_view Probe, std::int32_t HashSize,
               const TLookupTable &Table, std::int32_t DNALen, std::int32_t HitCutoff,
               TStrand Strand, TSitesList &Sites);
// The codes the search looks up for a probe: for each of its words of
// WordSize letters, word 1 first, the codes of the plain words it stands for
// (AppendSeedVariants: one for a word of A, C, G, T, several for a word with
// IUPAC codes) in Direct, those of their reverse complements at the same
// index in Complementary, and the word's 0-based start in the probe in Shift.
// A target word pairs letter by letter with a probe word exactly when it is
// one of these, once: the votes count as for a plain probe.
//
// A probe whose words stand for more than MaxExtra plain words beyond one
// per word is too degenerate to look up: it holds no codes, Scan is set, and
// ScanProbe finds its candidates by checking every start of the target
// instead.
struct TProbeWords {
    std::int32_t WordSize = 0;
    std::vector<std::int32_t> Direct, Complementary, Shift;
    std::uint64_t Variants = 0; // plain words its words stand for, in all
    bool Scan = false;
};
// The lookups a probe may add by its codes: 4^6, six N in one word.
constexpr std::uint64_t kMaxExtraSeedWords = 4096;
TProbeWords ProbeWords(std::string_view Probe, std::int32_t WordSize,
                       std::uint64_t MaxExtra = kMaxExtraSeedWords);

// The warning that names probe `Index` as searched start by start.
std::string ScannedProbeWarning(std::size_t Index, const TProbeWords &Words);

// The candidates HashProbe would give a probe, found without word lookups:
// every start at which at least HitCutoff of the probe's words of WordSize
// letters pair letter by letter with Target (PairingRule.hpp), appended to
// Sites direct starts first, then complementary ones, each in increasing
// order. Costs a pass of the probe over every start of both strands.
void ScanProbe(std::string_view Probe, std::string_view Target, std::int32_t WordSize,
               std::int32_t HitCutoff, TStrand Strand, TSitesList &Sites);

// The same candidates in the same order over a target's word index, which
// HashProbe only reads: threads may share one index.
void HashProbe(TVoteTable &Votes, std::string_view Probe, const TWordIndex &Index,
               std::int32_t DNALen, std::int32_t HitCutoff, TStrand Strand, TSitesList &Sites);
// The same with the probe's word codes worked out once for every target;
// UsageError when they are not of the index's word size.
void HashProbe(TVoteTable &Votes, std::string_view Probe, const TProbeWords &Words,
               const TWordIndex &Index, std::int32_t DNALen, std::int32_t HitCutoff, TStrand Strand,
               TSitesList &Sites);
// Direct strand only.
void HashProbeOld(THashTablaclass &PosArray, std::int32_t PHSize, std::string_view Probe,
                  std::int32_t HashSize, const TLookupTable &Table, std::int32_t DNALen,
                  std::int32_t HitCutoff, TSitesList &Sites);

// Verifies the candidates of one probe in one target: a candidate with at
// most Mismatches mismatches (any candidate with allsites) is scored with the
// target's mismatch model, and kept when its free energy is below GCutoff:
// every such site, or with rsMoreStableSite only the first of the lowest
// energy. The site's sequence is the target strand that pairs with the
// probe, 5'->3'. NoProbe is the probe's index, for the caller's bookkeeping.
void KefHybridization(TDNAoligoMismatch &DNA, TSitesList &Sites, const std::string &Probe,
                      std::int32_t NoProbe, std::int32_t Mismatches, double GCutoff,
                      TAllowed Allowed, TResultStorage ResultStorage, THybSitesList &HybSites);

} // namespace quintrel
