// The probe-side word index: the seed words of a set of probes, through which
// a record is streamed base by base once, whatever the probes' word sizes,
// for the search of a few probes in many short records, where indexing each
// record would cost more than the search itself.
//
// It finds the same candidates, in the same order, as HashProbe over the
// record's word index: a start is a candidate once HitCutoff probe words lie
// on the record at the places that start implies (record words of A, C, G, T
// only, probe words coded as ProbeWords codes them), and a probe's
// candidates are ordered by the word that brought the start to its cutoff,
// then the strand (direct first), then that word's place on the record.
#pragma once

#include "engine/SeedSearch.hpp"
#include "engine/SiteLists.hpp"
#include "hybrid/RunTypes.hpp"

#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

namespace quintrel {

// The words a probe's candidates are seeded from: the one place that decides
// them for both search paths of a database run.
TProbeWords SeedWords(std::string_view Probe, std::int32_t WordSize);

// What a thread keeps from record to record while it streams records.
struct TSeedScratch {
    std::vector<std::uint64_t> Votes;  // (probe slot * 2 + strand) << 32 | start
    std::vector<std::uint32_t> Counts; // votes by probe slot and strand, then offsets
    std::vector<std::uint32_t> Fill;   // where the next start of each goes
    std::vector<std::uint32_t> Starts; // the votes' starts grouped by slot and strand
    std::vector<std::uint64_t> Keys;   // one probe's candidates as order keys:
                                       // word << 40 | strand << 32 | word place
};

class TProbeSeedIndex {
public:
    explicit TProbeSeedIndex(TStrand Strand);

    // Adds a probe with its seed words (of 1 to 12 bases); returns its slot.
    std::size_t Add(std::int32_t Length, std::int32_t HitCutoff, TProbeWords Words);
    // Lays out the index; call once, after the last Add.
    void Finish();

    std::size_t Probes() const { return FProbes.size(); }
    // Word sizes of the probes: the lookups a base of a record costs.
    std::size_t WordSizes() const { return FTables.size(); }
    // Probe words per record word: the votes a base of a random record casts.
    double VotesPerBase() const;

    // Streams `Record` through the index and calls Found(slot, candidates) for
    // every probe slot with candidates, in slot order.
    using TFound = std::function<void(std::size_t, const TSitesList &)>;
    void Search(std::string_view Record, TSeedScratch &Scratch, TSitesList &Sites,
                const TFound &Found) const;

private:
    struct TProbe {
        std::int32_t Length = 0;
        std::int32_t HitCutoff = 0;
        TProbeWords Words;
    };
    // The seed words of one size. Entries by word code (offsets into
    // Entries): slot << 9 | word << 1 | strand.
    struct TTable {
        std::int32_t WordSize = 0;
        std::uint32_t Mask = 0; // of a code of WordSize bases
        std::vector<std::uint32_t> Offsets;
        std::vector<std::uint32_t> Entries;
        std::vector<std::uint64_t> Filter; // one bit per word code that has entries
    };
    void CastVotes(std::string_view Record, TSeedScratch &Scratch) const;
    void Vote(const TTable &Table, std::uint32_t Code, std::int64_t Place, std::int64_t Length,
              TSeedScratch &Scratch) const;
    void GroupVotes(TSeedScratch &Scratch) const;
    std::uint64_t OrderKey(std::string_view Record, std::size_t Slot, std::uint32_t Strand,
                           std::int64_t Start) const;

    bool FDirect, FComplementary;
    std::vector<TProbe> FProbes;
    std::vector<TTable> FTables; // by word size, smallest first
    std::int32_t FLongest = 0;   // word size
    std::int32_t FPreBases = 0;  // bases of a record word FPreFilter tests
    std::uint32_t FPreMask = 0;
    std::vector<std::uint64_t> FPreFilter; // the last FPreBases of every probe word
};

} // namespace quintrel
