// The probe-side word index and the streaming of a record through it.
#include "engine/ProbeSeedIndex.hpp"

#include "sequence/BaseCode.hpp"
#include "text/Errors.hpp"

#include <algorithm>

namespace quintrel {

TProbeWords SeedWords(std::string_view Probe, std::int32_t WordSize) {
    return ProbeWords(Probe, WordSize);
}

TProbeSeedIndex::TProbeSeedIndex(TStrand Strand)
    : FDirect(Strand != TStrand::tsComplementary), FComplementary(Strand != TStrand::tsDirect) {}

std::size_t TProbeSeedIndex::Add(std::int32_t Length, std::int32_t HitCutoff, TProbeWords Words) {
    if (Words.WordSize < 1 || Words.WordSize > 12 || Words.Direct.size() > 255 ||
        FProbes.size() >= (1u << 23))
        throw UsageError("a probe does not fit the probe-side index");
    FProbes.push_back({Length, HitCutoff, std::move(Words)});
    return FProbes.size() - 1;
}

void TProbeSeedIndex::Finish() {
    std::vector<std::int32_t> sizes;
    for (const TProbe &probe : FProbes)
        sizes.push_back(probe.Words.WordSize);
    std::sort(sizes.begin(), sizes.end());
    sizes.erase(std::unique(sizes.begin(), sizes.end()), sizes.end());
    for (std::int32_t w : sizes) {
        TTable table;
        table.WordSize = w;
        table.Mask = (std::uint32_t{1} << (2 * w)) - 1;
        const std::size_t codes = std::size_t{1} << (2 * w);
        table.Offsets.assign(codes + 1, 0);
        table.Filter.assign((codes + 63) / 64, 0);
        // Entries of each code in slot, then word, then strand order: the
        // order in which votes are cast does not matter, as they are grouped.
        auto each = [&](auto &&visit) {
            for (std::size_t s = 0; s < FProbes.size(); ++s) {
                const TProbeWords &words = FProbes[s].Words;
                for (std::size_t i = 0; words.WordSize == w && i < words.Direct.size(); ++i) {
                    const auto entry = static_cast<std::uint32_t>(s << 9 | i << 1);
                    if (FDirect)
                        visit(static_cast<std::size_t>(words.Direct[i]), entry);
                    if (FComplementary)
                        visit(static_cast<std::size_t>(words.Complementary[i]), entry | 1u);
                }
            }
        };
        each([&](std::size_t code, std::uint32_t) { ++table.Offsets[code + 1]; });
        for (std::size_t c = 0; c < codes; ++c)
            table.Offsets[c + 1] += table.Offsets[c];
        table.Entries.resize(table.Offsets[codes]);
        std::vector<std::uint32_t> fill(table.Offsets.begin(), table.Offsets.end() - 1);
        each([&](std::size_t code, std::uint32_t entry) {
            table.Entries[fill[code]++] = entry;
            table.Filter[code / 64] |= std::uint64_t{1} << (code % 64);
        });
        FTables.push_back(std::move(table));
    }
    FLongest = sizes.empty() ? 0 : sizes.back();
    // The first test of every record word: the last bases (at most 8, so
    // that the bits fit the nearest cache) of some probe word.
    FPreBases = sizes.empty() ? 0 : std::min<std::int32_t>(sizes.front(), 8);
    FPreMask = (std::uint32_t{1} << (2 * FPreBases)) - 1;
    FPreFilter.assign(((std::size_t{1} << (2 * FPreBases)) + 63) / 64, 0);
    for (const TTable &table : FTables)
        for (std::size_t code = 0; code + 1 < table.Offsets.size(); ++code)
            if (table.Offsets[code + 1] > table.Offsets[code])
                FPreFilter[(code & FPreMask) / 64] |= std::uint64_t{1} << (code & FPreMask) % 64;
}

double TProbeSeedIndex::VotesPerBase() const {
    double votes = 0.0;
    for (const TTable &table : FTables)
        votes += static_cast<double>(table.Entries.size()) /
                 static_cast<double>(table.Offsets.size() - 1);
    return votes;
}

// Word at 1-based place p votes, as in HashProbe, for the start p - i of its
// direct-strand probe word i (0-based), and for the start N - w - i + 2 - p
// counted on the reverse complement.
inline void TProbeSeedIndex::Vote(const TTable &Table, std::uint32_t Code, std::int64_t Place,
                                  std::int64_t Length, TSeedScratch &Scratch) const {
    const std::int64_t w = Table.WordSize;
    for (std::uint32_t e = Table.Offsets[Code]; e < Table.Offsets[Code + 1]; ++e) {
        const std::uint32_t entry = Table.Entries[e];
        const std::uint32_t slot = entry >> 9;
        const std::int64_t word = entry >> 1 & 255u;
        const std::uint32_t strand = entry & 1u;
        const std::int64_t start = strand == 0 ? Place - word : Length - w - word + 2 - Place;
        if (start >= 1 && start <= Length - FProbes[slot].Length + 1)
            Scratch.Votes.push_back(static_cast<std::uint64_t>(slot << 1 | strand) << 32 |
                                    static_cast<std::uint64_t>(start));
    }
}

void TProbeSeedIndex::CastVotes(std::string_view Record, TSeedScratch &Scratch) const {
    // One rolling code of the longest word size; the words of each smaller
    // size are its low bits.
    const auto n = static_cast<std::int64_t>(Record.size());
    Scratch.Votes.clear();
    const std::uint32_t mask = (std::uint32_t{1} << (2 * FLongest)) - 1;
    const std::int64_t shortest = FTables.front().WordSize;
    const std::uint64_t *pre = FPreFilter.data();
    const std::uint32_t preMask = FPreMask;
    const char *bases = Record.data();
    std::uint32_t code = 0;
    std::int64_t run = 0;
    for (std::int64_t k = 0; k < n; ++k) {
        const int b = BaseCode(bases[k]);
        if (b < 0) {
            run = 0;
            continue;
        }
        code = ((code << 2) | static_cast<std::uint32_t>(b)) & mask;
        const std::uint32_t low = code & preMask;
        if (++run < shortest || !(pre[low / 64] >> (low % 64) & 1u))
            continue;
        for (const TTable &table : FTables) {
            if (run < table.WordSize)
                break;
            const std::uint32_t c = code & table.Mask;
            if (table.Filter[c / 64] >> (c % 64) & 1u)
                Vote(table, c, k - table.WordSize + 2, n, Scratch);
        }
    }
}

void TProbeSeedIndex::GroupVotes(TSeedScratch &Scratch) const {
    // A counting sort by probe slot and strand: the starts of each then lie
    // side by side.
    const std::size_t keys = 2 * FProbes.size();
    Scratch.Counts.assign(keys + 1, 0);
    for (std::uint64_t v : Scratch.Votes)
        ++Scratch.Counts[(v >> 32) + 1];
    for (std::size_t k = 0; k < keys; ++k)
        Scratch.Counts[k + 1] += Scratch.Counts[k];
    Scratch.Starts.resize(Scratch.Votes.size());
    Scratch.Fill.assign(Scratch.Counts.begin(), Scratch.Counts.end() - 1);
    for (std::uint64_t v : Scratch.Votes)
        Scratch.Starts[Scratch.Fill[v >> 32]++] = static_cast<std::uint32_t>(v);
}

std::uint64_t TProbeSeedIndex::OrderKey(std::string_view Record, std::size_t Slot,
                                        std::uint32_t Strand, std::int64_t Start) const {
    // The word whose vote brought the start to its cutoff in HashProbe's
    // order: the HitCutoff-th of the probe's words that lie on the record.
    const TProbe &probe = FProbes[Slot];
    const std::int64_t w = probe.Words.WordSize;
    const auto n = static_cast<std::int64_t>(Record.size());
    const std::vector<std::int32_t> &words =
        Strand == 0 ? probe.Words.Direct : probe.Words.Complementary;
    std::int32_t votes = 0;
    for (std::size_t i = 0; i < words.size(); ++i) {
        const auto shift = static_cast<std::int64_t>(i);
        const std::int64_t place = Strand == 0 ? Start + shift : n - w - shift + 2 - Start;
        const std::string_view word = Record.substr(static_cast<std::size_t>(place - 1),
                                                    static_cast<std::size_t>(w));
        if (!SearchBadBases(word) && static_cast<std::int32_t>(WordCode(word)) == words[i] &&
            ++votes == probe.HitCutoff)
            return static_cast<std::uint64_t>(i) << 40 | static_cast<std::uint64_t>(Strand) << 32 |
                   static_cast<std::uint64_t>(place);
    }
    throw UsageError("a candidate start without its votes"); // cannot happen: the votes were counted
}

void TProbeSeedIndex::Search(std::string_view Record, TSeedScratch &Scratch, TSitesList &Sites,
                             const TFound &Found) const {
    const auto n = static_cast<std::int64_t>(Record.size());
    if (FProbes.empty() || n < FTables.front().WordSize)
        return;
    CastVotes(Record, Scratch);
    if (Scratch.Votes.empty())
        return;
    GroupVotes(Scratch);
    for (std::size_t slot = 0; slot < FProbes.size(); ++slot) {
        Scratch.Keys.clear();
        const std::uint32_t cutoff = static_cast<std::uint32_t>(FProbes[slot].HitCutoff);
        for (std::uint32_t strand = 0; strand < 2; ++strand) {
            const std::size_t key = slot << 1 | strand;
            const auto from = Scratch.Starts.begin() + Scratch.Counts[key];
            const auto to = Scratch.Starts.begin() + Scratch.Counts[key + 1];
            if (static_cast<std::uint32_t>(to - from) < cutoff)
                continue;
            std::sort(from, to);
            for (auto run = from; run != to;) {
                const auto end = std::find_if(run, to, [&](std::uint32_t s) { return s != *run; });
                if (static_cast<std::uint32_t>(end - run) >= cutoff)
                    Scratch.Keys.push_back(OrderKey(Record, slot, strand, *run));
                run = end;
            }
        }
        if (Scratch.Keys.empty())
            continue;
        std::sort(Scratch.Keys.begin(), Scratch.Keys.end());
        Sites.Clear();
        for (std::uint64_t key : Scratch.Keys) {
            const std::uint32_t strand = key >> 32 & 1u;
            const auto word = static_cast<std::int64_t>(key >> 40);
            const auto place = static_cast<std::int64_t>(key & 0xffffffffu);
            const std::int64_t w = FProbes[slot].Words.WordSize;
            const std::int64_t start = strand == 0 ? place - word : n - w - word + 2 - place;
            Sites.Insert(TSite{static_cast<std::int32_t>(start),
                               strand == 0 ? TStrand::tsDirect : TStrand::tsComplementary});
        }
        Found(slot, Sites);
    }
}

} // namespace quintrel
