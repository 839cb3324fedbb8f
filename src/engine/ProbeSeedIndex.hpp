// The probe-side word index: the seeds of a set of probes, through which a
// record is streamed base by base once, whatever the seeds' sizes, for the
// search of probes in many short records, where indexing each record would
// cost more than the search itself.
//
// Seeds come by one of two rules. Votes: every word of the probe's word size,
// and a start is a candidate once HitCutoff of them lie on the record where
// that start puts them: the candidates HashProbe finds over the record's word
// index. Pieces: m + 1 disjoint words of the probe, one of which lies
// unchanged on any site with at most m mismatches; a start one of them puts
// on the record is checked at once, and kept when its bases allow at most m
// mismatches. Both give every site of at most m mismatches; only the votes
// give the candidates of more, which -ALLOWED allsites scores, and the pieces
// cast several times fewer lookups. Pairs: as pieces, from spaced words of
// two of m + 2 parts, for many probes whose pieces would be short.
//
// Record words count when made of A, C, G, T only; probe words are coded as
// ProbeWords codes them. HashProbe's order of a probe's candidates, which the
// outputs keep, is that of OrderKey; it is worked out only for the
// candidates that become sites, as most candidates of a large probe set
// do not.
#pragma once

#include "engine/SeedSearch.hpp"
#include "engine/SiteLists.hpp"
#include "hybrid/RunTypes.hpp"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

namespace quintrel {

// A word of a probe the search looks up: its 0-based place in the probe, its
// size, and the codes of the word and of its reverse complement. A spaced
// word is two blocks of the probe with Gap bases between them that it does
// not look at: Size bases, then Size2 (0 for a word of one block); its codes
// are those of the two blocks side by side, and of their reverse complement.
struct TSeed {
    std::int32_t Offset = 0;
    std::int32_t Size = 0;
    std::int32_t Direct = 0, Complementary = 0;
    std::int32_t Gap = 0, Size2 = 0;
};

enum class TSeedRule : std::uint8_t { Votes, Pieces, Pairs };

// The seeds of a probe under a rule: with Votes every word of the probe's
// word size for Mismatches (CalculateWordSize); with Pieces Mismatches + 1
// side by side, as long as the probe allows up to 10 bases; with Pairs the
// probe is cut into Mismatches + 2 parts, two of which lie unchanged on any
// site with at most Mismatches, and every pair of parts is a spaced word of
// up to 5 + 5 of their bases (a probe of codes or of fewer bases than parts
// takes the pieces). A word with IUPAC codes gives a seed for each plain word
// it stands for (AppendSeedVariants); one holding a letter that stands for no
// base (which pairs with nothing) is left out. The one place that decides
// what a probe is seeded from.
std::vector<TSeed> ProbeSeeds(std::string_view Probe, std::int32_t Mismatches, TSeedRule Rule);

// The rule of pieces or pairs with the lesser expected work for this set of
// probes: a lookup per seed shape and base, and a check for each seed a
// random base matches by chance. Many probes of short pieces take the pairs,
// whose longer words match by chance far less often.
TSeedRule CheaperSeedRule(const std::vector<std::string> &Probes, std::int32_t Mismatches,
                          TStrand Strand);

// The mismatches Compare counts between the probe and the strand of the
// record that pairs with it at the site (PairingRule.hpp), when neither holds
// an "X" (at most that count otherwise): a quick first check of a candidate.
std::int32_t PairingMismatches(std::string_view Record, std::string_view Probe, const TSite &Site);

// What a thread keeps from record to record while it streams records.
struct TSeedScratch {
    std::vector<std::uint64_t> Votes;  // (probe slot * 2 + strand) << 32 | start
    std::vector<std::uint32_t> Counts; // votes by probe slot and strand, then offsets
    std::vector<std::uint32_t> Fill;   // where the next start of each goes
    std::vector<std::uint32_t> Starts; // the votes' starts grouped by slot and strand
    std::vector<std::uint8_t> Tally;   // votes of one slot and strand by start, else 0
};

class TProbeSeedIndex {
public:
    TProbeSeedIndex(TStrand Strand, TSeedRule Rule, std::int32_t Mismatches);

    // Adds a probe and returns its slot. Its seeds are those of the index's
    // rule, of 1 to 12 bases; `Words` and `HitCutoff` are those of its vote
    // search, which set the candidates' order. A probe too degenerate to look
    // up (Words.Scan) holds a slot and seeds nothing: its caller scans for it.
    std::size_t Add(std::string Probe, std::int32_t HitCutoff, TProbeWords Words);
    // Lays out the index; call once, after the last Add.
    void Finish();

    std::size_t Probes() const { return FProbes.size(); }
    // Seed sizes: the lookups a base of a record costs.
    std::size_t SeedSizes() const { return FTables.size(); }
    // Seeds per record word: the votes a base of a random record casts.
    double VotesPerBase() const;

    // Streams `Record` through the index and calls Found(slot, candidates) for
    // every probe slot with candidates, in slot order; a slot's candidates
    // are in `Sites`, direct strand first, in no particular order otherwise.
    using TFound = std::function<void(std::size_t, TSitesList &)>;
    void Search(std::string_view Record, TSeedScratch &Scratch, TSitesList &Sites,
                const TFound &Found) const;
    // Sorts a slot's candidates (or the sites made of them) into HashProbe's
    // order: the word whose vote brought the start to its cutoff, then the
    // strand (direct first), then that word's place on the record.
    std::uint64_t OrderKey(std::string_view Record, std::size_t Slot, const TSite &Site) const;

private:
    struct TProbe {
        std::string Sequence;
        std::string Direct, Complementary; // what a section must hold to pair, by strand
        // Degenerate positions of Direct and Complementary: (place, base set).
        std::vector<std::pair<std::uint32_t, std::uint8_t>> OpenDirect, OpenComplementary;
        std::int32_t HitCutoff = 0;
        TProbeWords Words;
        std::vector<TSeed> Seeds;
    };
    // The seeds of one shape: WordSize bases, or WordSize, Gap bases not
    // looked at and Size2 bases. Entries by word code (offsets into Entries):
    // slot << 9 | offset << 1 | strand, the offset that of the word's first
    // base in the probe (direct strand) or in its reverse complement.
    struct TTable {
        std::int32_t WordSize = 0, Gap = 0, Size2 = 0;
        std::int32_t Span = 0;  // bases from the word's first to its last
        std::uint32_t Mask = 0; // of a code of WordSize bases
        std::uint32_t Mask2 = 0; // of a code of Size2 bases
        std::uint64_t FirstBlock = 0; // where a non-base may not lie, back from the last base
        std::vector<std::uint32_t> Offsets;
        std::vector<std::uint32_t> Entries;
        std::vector<std::uint64_t> Filter; // one bit per word code that has entries
    };
    using TShape = std::tuple<std::int32_t, std::int32_t, std::int32_t>; // size, gap, size 2
    void AddTable(const TShape &Shape);
    void AddPreFilter();
    void CastVotes(std::string_view Record, TSeedScratch &Scratch) const;
    void Vote(const TTable &Table, std::uint32_t Code, std::int64_t Place,
              std::string_view Record, TSeedScratch &Scratch) const;
    void GroupVotes(TSeedScratch &Scratch) const;
    bool TooManyMismatches(const TProbe &Probe, std::uint32_t Strand, std::string_view Record,
                           std::int64_t Start) const;

    bool FDirect, FComplementary;
    TSeedRule FRule;
    std::int32_t FMismatches;
    std::vector<TProbe> FProbes;
    std::vector<TTable> FTables; // by shape, smallest first
    std::int32_t FShortest = 0;  // span of a seed
    std::int32_t FPreBases = 0;  // bases of a record word FPreFilter tests
    std::uint32_t FPreMask = 0;
    std::vector<std::uint64_t> FPreFilter; // the last FPreBases of every seed
};

} // namespace quintrel
