// The probe-side word index and the streaming of a record through it.
#include "engine/ProbeSeedIndex.hpp"

#include "engine/RunDriver.hpp"
#include "sequence/BaseCode.hpp"
#include "sequence/PairingRule.hpp"
#include "sequence/SeedVariants.hpp"
#include "text/Errors.hpp"

#include <algorithm>
#include <cmath>
#include <set>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace quintrel {

namespace {

// Up to this many bases of each part make a spaced word: a table of 4^10
// codes stays in memory a few megabytes large.
constexpr std::int32_t kPairBlock = 5;

// Two of the m + 2 parts of a plain probe, every pair, the first L mod
// (m + 2) parts one base longer; a pair of parts side by side is one word.
std::vector<TSeed> PairSeeds(std::string_view Probe, std::int32_t Mismatches) {
    const auto len = static_cast<std::int32_t>(Probe.size());
    const std::int32_t parts = Mismatches + 2;
    std::vector<std::int32_t> offset, size;
    for (std::int32_t part = 0, at = 0; part < parts; ++part) {
        offset.push_back(at);
        size.push_back(len / parts + (part < len % parts ? 1 : 0));
        at += size.back();
    }
    std::vector<TSeed> seeds;
    for (std::int32_t i = 0; i < parts; ++i)
        for (std::int32_t j = i + 1; j < parts; ++j) {
            TSeed seed;
            seed.Offset = offset[i];
            seed.Size = std::min(size[i], kPairBlock);
            seed.Size2 = std::min(size[j], kPairBlock);
            seed.Gap = offset[j] - offset[i] - seed.Size;
            std::string word(Probe.substr(static_cast<std::size_t>(offset[i]),
                                          static_cast<std::size_t>(seed.Size)));
            word += Probe.substr(static_cast<std::size_t>(offset[j]),
                                 static_cast<std::size_t>(seed.Size2));
            if (seed.Gap == 0) { // one block
                seed.Size += seed.Size2;
                seed.Size2 = 0;
            }
            seed.Direct = static_cast<std::int32_t>(WordCode(word));
            seed.Complementary = static_cast<std::int32_t>(
                ReverseComplementCode(static_cast<std::uint32_t>(seed.Direct), word.size()));
            seeds.push_back(seed);
        }
    return seeds;
}

// The expected work of a set of seeds per record base: a lookup for each
// shape, and for each seed a random word matches by chance a check of the
// probe, some eight lookups' worth.
double SeedWork(const std::vector<std::string> &Probes, std::int32_t Mismatches, TStrand Strand,
                TSeedRule Rule, std::size_t &Shapes) {
    std::set<std::tuple<std::int32_t, std::int32_t, std::int32_t>> shapes;
    double chance = 0.0;
    const double strands = Strand == TStrand::tsboth ? 2.0 : 1.0;
    for (const std::string &probe : Probes)
        for (const TSeed &seed : ProbeSeeds(probe, Mismatches, Rule)) {
            shapes.emplace(seed.Size, seed.Gap, seed.Size2);
            shapes.emplace(seed.Size2 == 0 ? seed.Size : seed.Size2, seed.Gap,
                           seed.Size2 == 0 ? 0 : seed.Size);
            chance += strands / std::pow(4.0, seed.Size + seed.Size2);
        }
    Shapes = shapes.size();
    return static_cast<double>(shapes.size()) + 8.0 * chance;
}

} // namespace

TSeedRule CheaperSeedRule(const std::vector<std::string> &Probes, std::int32_t Mismatches,
                          TStrand Strand) {
    std::size_t pieceShapes = 0, pairShapes = 0;
    const double pieces = SeedWork(Probes, Mismatches, Strand, TSeedRule::Pieces, pieceShapes);
    const double pairs = SeedWork(Probes, Mismatches, Strand, TSeedRule::Pairs, pairShapes);
    // The pairs' tables take some megabytes a shape: a set of probes of many
    // lengths keeps the pieces.
    constexpr std::size_t kMostPairShapes = 16;
    return pairs < 0.6 * pieces && pairShapes <= kMostPairShapes ? TSeedRule::Pairs
                                                                  : TSeedRule::Pieces;
}

std::vector<TSeed> ProbeSeeds(std::string_view Probe, std::int32_t Mismatches, TSeedRule Rule) {
    const auto len = static_cast<std::int32_t>(Probe.size());
    std::vector<TSeed> seeds;
    // A word with IUPAC codes is a seed for each plain word it stands for
    // (at most one of them lies on a record at a place); a word with a letter
    // that stands for no base pairs with nothing and seeds nothing.
    std::vector<std::uint32_t> codes;
    auto add = [&](std::int32_t offset, std::int32_t size) {
        const std::string_view word = Probe.substr(static_cast<std::size_t>(offset),
                                                   static_cast<std::size_t>(size));
        if (SeedVariantCount(word) == 0)
            return;
        codes.clear();
        AppendSeedVariants(word, codes);
        for (std::uint32_t code : codes)
            seeds.push_back({offset, size, static_cast<std::int32_t>(code),
                             static_cast<std::int32_t>(ReverseComplementCode(code, word.size()))});
    };
    if (Rule == TSeedRule::Votes) {
        const std::int32_t w = CalculateWordSize(len, Mismatches);
        for (std::int32_t i = 0; w > 0 && i + w <= len; ++i)
            add(i, w);
        return seeds;
    }
    if (Rule == TSeedRule::Pairs && Mismatches >= 1 && len >= Mismatches + 2 &&
        IsPlainProbe(Probe))
        return PairSeeds(Probe, Mismatches);
    // Pieces as long as the probe allows (longer pieces hit fewer places by
    // chance): the first L mod (m + 1) of them one base longer.
    if (Mismatches < 0 || len / (Mismatches + 1) < 1)
        return seeds;
    const std::int32_t size = len / (Mismatches + 1);
    const std::int32_t longer = len % (Mismatches + 1);
    for (std::int32_t piece = 0, offset = 0; piece <= Mismatches; ++piece) {
        const std::int32_t full = size + (piece < longer ? 1 : 0);
        add(offset, std::min(full, 10));
        offset += full;
    }
    return seeds;
}

std::int32_t PairingMismatches(std::string_view Record, std::string_view Probe, const TSite &Site) {
    const std::size_t len = Probe.size();
    const bool direct = Site.Strand == TStrand::tsDirect;
    const std::size_t at = direct ? static_cast<std::size_t>(Site.Position) - 1
                                  : Record.size() - static_cast<std::size_t>(Site.Position) - len + 1;
    const char *section = Record.data() + at;
    std::int32_t mismatches = 0;
    if (direct) { // the probe pairs with the strand opposite a copy of itself
        for (std::size_t i = 0; i < len; ++i)
            mismatches += !PairsWithTarget(Probe[i], section[i]);
        return mismatches;
    }
    for (std::size_t i = 0; i < len; ++i) // the section is the probe's reverse complement
        mismatches += !PairsWithSite(Probe[i], section[len - 1 - i]);
    return mismatches;
}

TProbeSeedIndex::TProbeSeedIndex(TStrand Strand, TSeedRule Rule, std::int32_t Mismatches)
    : FDirect(Strand != TStrand::tsComplementary), FComplementary(Strand != TStrand::tsDirect),
      FRule(Rule), FMismatches(Mismatches) {}

std::size_t TProbeSeedIndex::Add(std::string Probe, std::int32_t HitCutoff, TProbeWords Words) {
    // A probe too degenerate to look up seeds nothing: its caller scans for it.
    std::vector<TSeed> seeds =
        Words.Scan ? std::vector<TSeed>{} : ProbeSeeds(Probe, FMismatches, FRule);
    for (const TSeed &seed : seeds)
        if (seed.Size < 1 || seed.Size + seed.Size2 > 12 ||
            seed.Offset + seed.Size + seed.Gap + seed.Size2 > 255)
            throw UsageError("a probe's seeds do not fit the probe-side index");
    if (FProbes.size() >= (1u << 23))
        throw UsageError("more probes than the probe-side index holds");
    // The bases a record section must hold to pair with the probe: a copy of
    // it, or its reverse complement. A letter of one base is compared as the
    // base; a degenerate one wants a character no record holds and is listed
    // in Open with its set (PairingRule.hpp); any other letter pairs with
    // nothing and wants a character no record holds.
    const std::size_t len = Probe.size();
    std::string direct((len + 15) / 16 * 16, '\0'), complementary(direct.size(), '\0');
    std::vector<std::pair<std::uint32_t, std::uint8_t>> openDirect, openComplementary;
    for (std::size_t i = 0; i < len; ++i) {
        const unsigned set = ProbeBaseSet(Probe[i]);
        const unsigned partner = ComplementBaseSet(set);
        const auto back = static_cast<std::uint32_t>(len - 1 - i);
        if (BaseSetSize(set) == 1) {
            direct[i] = BaseOfSet(set);
            complementary[back] = BaseOfSet(partner);
        } else if (set != 0) {
            openDirect.emplace_back(static_cast<std::uint32_t>(i), static_cast<std::uint8_t>(set));
            openComplementary.emplace_back(back, static_cast<std::uint8_t>(partner));
        }
    }
    FProbes.push_back({std::move(Probe), std::move(direct), std::move(complementary),
                       std::move(openDirect), std::move(openComplementary), HitCutoff,
                       std::move(Words), std::move(seeds)});
    return FProbes.size() - 1;
}

void TProbeSeedIndex::Finish() {
    // A spaced word's reverse complement has its blocks the other way round.
    std::set<TShape> shapes;
    for (const TProbe &probe : FProbes)
        for (const TSeed &seed : probe.Seeds) {
            if (FDirect)
                shapes.emplace(seed.Size, seed.Gap, seed.Size2);
            if (FComplementary)
                shapes.emplace(seed.Size2 == 0 ? seed.Size : seed.Size2, seed.Gap,
                               seed.Size2 == 0 ? 0 : seed.Size);
        }
    for (const TShape &shape : shapes)
        AddTable(shape);
    FShortest = 0;
    for (const TTable &table : FTables)
        FShortest = FShortest == 0 ? table.Span : std::min(FShortest, table.Span);
    AddPreFilter();
}

void TProbeSeedIndex::AddTable(const TShape &Shape) {
    TTable table;
    std::tie(table.WordSize, table.Gap, table.Size2) = Shape;
    table.Span = table.WordSize + table.Gap + table.Size2;
    table.Mask = (std::uint32_t{1} << (2 * table.WordSize)) - 1;
    table.Mask2 = (std::uint32_t{1} << (2 * table.Size2)) - 1;
    table.FirstBlock = ((std::uint64_t{1} << table.WordSize) - 1)
                       << (table.Size2 == 0 ? 0 : table.Size2 + table.Gap);
    const std::size_t codes = std::size_t{1} << (2 * (table.WordSize + table.Size2));
    table.Offsets.assign(codes + 1, 0);
    table.Filter.assign((codes + 63) / 64, 0);
    // Entries of a code in slot, then offset, then strand order; the order in
    // which votes are cast does not matter, as they are grouped after.
    auto each = [&](auto &&visit) {
        for (std::size_t s = 0; s < FProbes.size(); ++s) {
            const auto len = static_cast<std::int32_t>(FProbes[s].Sequence.size());
            for (const TSeed &seed : FProbes[s].Seeds) {
                const std::int32_t span = seed.Size + seed.Gap + seed.Size2;
                const TShape direct{seed.Size, seed.Gap, seed.Size2};
                const TShape complementary{seed.Size2 == 0 ? seed.Size : seed.Size2, seed.Gap,
                                           seed.Size2 == 0 ? 0 : seed.Size};
                if (FDirect && direct == Shape)
                    visit(static_cast<std::size_t>(seed.Direct),
                          static_cast<std::uint32_t>(s << 9 | seed.Offset << 1));
                if (FComplementary && complementary == Shape)
                    visit(static_cast<std::size_t>(seed.Complementary),
                          static_cast<std::uint32_t>(s << 9 | (len - seed.Offset - span) << 1 | 1));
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

void TProbeSeedIndex::AddPreFilter() {
    // The first test of every record word: its last bases (at most 8, so
    // that the bits stay in the nearest cache) end some seed.
    FPreBases = 8;
    for (const TTable &table : FTables)
        FPreBases = std::min(FPreBases, table.Size2 == 0 ? table.WordSize : table.Size2);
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

// Whether the record's bases at the site leave more than the allowed
// mismatches. Sixteen bases at a time where the record has them: a chance hit
// fails after a few bases, at a point no branch predicts.
inline bool TProbeSeedIndex::TooManyMismatches(const TProbe &Probe, std::uint32_t Strand,
                                               std::string_view Record, std::int64_t Start) const {
    const std::string &want = Strand == 0 ? Probe.Direct : Probe.Complementary;
    const auto &open = Strand == 0 ? Probe.OpenDirect : Probe.OpenComplementary;
    // Degenerate positions count as mismatches below until they are paired
    // at the end: the early exit allows for them.
    const std::int32_t budget = FMismatches + static_cast<std::int32_t>(open.size());
    const std::size_t len = Probe.Sequence.size();
    const std::size_t at = Strand == 0 ? static_cast<std::size_t>(Start - 1)
                                       : Record.size() - static_cast<std::size_t>(Start) - len + 1;
    const char *section = Record.data() + at;
    std::int32_t mismatches = 0;
    std::size_t i = 0;
#ifdef __SSE2__
    // `want` is padded to whole blocks with characters no record holds.
    for (; i < len && at + i + 16 <= Record.size(); i += 16) {
        const __m128i have = _mm_loadu_si128(reinterpret_cast<const __m128i *>(section + i));
        const __m128i need = _mm_loadu_si128(reinterpret_cast<const __m128i *>(want.data() + i));
        auto differ = static_cast<std::uint32_t>(~_mm_movemask_epi8(_mm_cmpeq_epi8(have, need))) &
                      0xffffu;
        if (len - i < 16)
            differ &= (1u << (len - i)) - 1;
        differ -= differ >> 1 & 0x5555u; // bits set, without a library call
        differ = (differ & 0x3333u) + (differ >> 2 & 0x3333u);
        differ = (differ + (differ >> 4)) & 0x0f0fu;
        mismatches += static_cast<std::int32_t>((differ + (differ >> 8)) & 0x1fu);
        if (mismatches > budget)
            return true;
    }
#endif
    for (; i < len; ++i)
        mismatches += section[i] != want[i];
    for (const auto &[at, set] : open)
        mismatches -= (TargetBaseSet(section[at]) & set) != 0 ? 1 : 0;
    return mismatches > FMismatches;
}

// A seed whose word starts at 1-based place p of the record votes for the
// start p - i of the probe (i: the word's offset in the probe), or, on the
// other strand, for the start N - L + 2 - (p - i) of a probe of L bases (i:
// the word's offset in the probe's reverse complement).
inline void TProbeSeedIndex::Vote(const TTable &Table, std::uint32_t Code, std::int64_t Place,
                                  std::string_view Record, TSeedScratch &Scratch) const {
    const auto n = static_cast<std::int64_t>(Record.size());
    for (std::uint32_t e = Table.Offsets[Code]; e < Table.Offsets[Code + 1]; ++e) {
        const std::uint32_t entry = Table.Entries[e];
        const std::uint32_t slot = entry >> 9;
        const std::int64_t offset = entry >> 1 & 255u;
        const std::uint32_t strand = entry & 1u;
        const std::string &probe = FProbes[slot].Sequence;
        const auto len = static_cast<std::int64_t>(probe.size());
        const std::int64_t start = strand == 0 ? Place - offset : n - len + 2 - (Place - offset);
        if (start < 1 || start > n - len + 1)
            continue;
        if (FRule != TSeedRule::Votes && TooManyMismatches(FProbes[slot], strand, Record, start))
            continue;
        Scratch.Votes.push_back(static_cast<std::uint64_t>(slot << 1 | strand) << 32 |
                                static_cast<std::uint64_t>(start));
    }
}

void TProbeSeedIndex::CastVotes(std::string_view Record, TSeedScratch &Scratch) const {
    // One rolling code of the last 32 bases, and which of them are no base:
    // the words of every shape are bits of the two.
    const auto n = static_cast<std::int64_t>(Record.size());
    Scratch.Votes.clear();
    const std::uint64_t *pre = FPreFilter.data();
    const std::uint32_t preMask = FPreMask;
    const std::int64_t preBases = FPreBases;
    const char *bases = Record.data();
    std::uint64_t code = 0, other = ~std::uint64_t{0};
    std::int64_t run = 0; // bases since the last non-base
    for (std::int64_t k = 0; k < n; ++k) {
        const int b = BaseCode(bases[k]);
        code <<= 2;
        other <<= 1;
        if (b < 0) {
            other |= 1u;
            run = 0;
            continue;
        }
        code |= static_cast<std::uint32_t>(b);
        const auto low = static_cast<std::uint32_t>(code) & preMask;
        if (++run < preBases || !(pre[low / 64] >> (low % 64) & 1u))
            continue;
        for (const TTable &table : FTables) {
            std::uint32_t c = 0;
            if (table.Size2 == 0) {
                if (run < table.WordSize)
                    continue;
                c = static_cast<std::uint32_t>(code) & table.Mask;
            } else {
                if (run < table.Size2 || (other & table.FirstBlock) != 0)
                    continue;
                c = (static_cast<std::uint32_t>(code >> (2 * (table.Size2 + table.Gap))) &
                     table.Mask)
                        << (2 * table.Size2) |
                    (static_cast<std::uint32_t>(code) & table.Mask2);
            }
            if (table.Filter[c / 64] >> (c % 64) & 1u)
                Vote(table, c, k - table.Span + 2, Record, Scratch);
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
                                        const TSite &Site) const {
    // The word code whose vote brought the start to its cutoff in HashProbe's
    // order: the HitCutoff-th of the probe's codes that lie on the record (of
    // a degenerate word's codes, at most one lies there).
    const std::uint32_t strand = Site.Strand == TStrand::tsDirect ? 0 : 1;
    const std::int64_t start = Site.Position;
    const TProbe &probe = FProbes[Slot];
    const std::int64_t w = probe.Words.WordSize;
    const auto n = static_cast<std::int64_t>(Record.size());
    const std::vector<std::int32_t> &words =
        strand == 0 ? probe.Words.Direct : probe.Words.Complementary;
    std::int32_t votes = 0;
    for (std::size_t i = 0; i < words.size(); ++i) {
        const auto shift = static_cast<std::int64_t>(probe.Words.Shift[i]);
        const std::int64_t place = strand == 0 ? start + shift : n - w - shift + 2 - start;
        const std::string_view word = Record.substr(static_cast<std::size_t>(place - 1),
                                                    static_cast<std::size_t>(w));
        if (!SearchBadBases(word) && static_cast<std::int32_t>(WordCode(word)) == words[i] &&
            ++votes == probe.HitCutoff)
            return static_cast<std::uint64_t>(i) << 40 | static_cast<std::uint64_t>(strand) << 32 |
                   static_cast<std::uint64_t>(place);
    }
    // Not a candidate of the vote search: such a site has more mismatches
    // than the words allow, and only the vote search finds it, in its order.
    return ~std::uint64_t{0};
}

void TProbeSeedIndex::Search(std::string_view Record, TSeedScratch &Scratch, TSitesList &Sites,
                             const TFound &Found) const {
    if (FTables.empty() || Record.size() < static_cast<std::size_t>(FShortest))
        return;
    CastVotes(Record, Scratch);
    if (Scratch.Votes.empty())
        return;
    GroupVotes(Scratch);
    if (Scratch.Tally.size() < Record.size() + 1)
        Scratch.Tally.assign(Record.size() + 1, 0);
    for (std::size_t slot = 0; slot < FProbes.size(); ++slot) {
        const auto cutoff =
            FRule != TSeedRule::Votes ? 1u : static_cast<std::uint32_t>(FProbes[slot].HitCutoff);
        const std::uint32_t *counts = Scratch.Counts.data() + 2 * slot;
        if (counts[1] - counts[0] < cutoff && counts[2] - counts[1] < cutoff)
            continue;
        Sites.Clear();
        for (std::uint32_t strand = 0; strand < 2; ++strand) {
            const std::uint32_t *from = Scratch.Starts.data() + counts[strand];
            const std::uint32_t *to = Scratch.Starts.data() + counts[strand + 1];
            if (static_cast<std::uint32_t>(to - from) < cutoff)
                continue;
            // Votes by start in a table as long as the record, cleared again
            // by the same votes: a start has at most 254 votes, one per word.
            for (const std::uint32_t *v = from; v != to; ++v)
                if (++Scratch.Tally[*v] == cutoff)
                    Sites.Insert(TSite{static_cast<std::int32_t>(*v),
                                       strand == 0 ? TStrand::tsDirect : TStrand::tsComplementary});
            for (const std::uint32_t *v = from; v != to; ++v)
                Scratch.Tally[*v] = 0;
        }
        if (Sites.Count() > 0)
            Found(slot, Sites);
    }
}

} // namespace quintrel
