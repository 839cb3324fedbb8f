// Seed sizing, word votes for candidate starts and scoring of the candidates
// with the mismatch model.
#include "engine/SeedSearch.hpp"

#include "engine/RunDriver.hpp"
#include "hybrid/DegenerateSites.hpp"
#include "hybrid/OligoWindows.hpp"
#include "sequence/BaseCode.hpp"
#include "sequence/PairingRule.hpp"
#include "sequence/SeedVariants.hpp"
#include "text/Errors.hpp"
#include "thermo/OligoMismatch.hpp"

#include <algorithm>
#include <cstdio>
#include <limits>
#include <span>
#include <vector>

namespace quintrel {

std::int32_t CalculateWordSize(std::int32_t ProbeLen, std::int32_t Mismatches) {
    std::int32_t w = 0;
    if (ProbeLen > 0 && Mismatches > 0 && Mismatches < ProbeLen)
        w = ProbeLen / (Mismatches + 1);
    else if (Mismatches == 0 && ProbeLen > 0)
        w = ProbeLen <= 9 ? ProbeLen : 9;
    return w > 9 ? 9 : w;
}

std::int32_t CalculateHitCutoff(std::int32_t ProbeLen, std::int32_t WordSize,
                                std::int32_t Mismatches) {
    if (ProbeLen <= 0 || WordSize > ProbeLen || Mismatches >= ProbeLen)
        return 0;
    const std::int64_t p = static_cast<std::int64_t>(WordSize) * (Mismatches + 1);
    return p < ProbeLen ? static_cast<std::int32_t>(ProbeLen - p + 1) : 1;
}

std::int32_t GetNumChains(std::int32_t WordSize) {
    // 32-bit product, wrapping to 0 from 4^16 on rather than overflowing.
    std::uint32_t n = 1;
    for (std::uint8_t i = 0; i < static_cast<std::uint8_t>(WordSize); ++i)
        n *= 4;
    return static_cast<std::int32_t>(n);
}

bool SearchBadBases(std::string_view SubSeq) {
    for (char c : SubSeq)
        if (BaseCode(c) < 0)
            return true;
    return false;
}

void MakeLookupTable(std::string_view Sequence, std::int32_t HashSize, TLookupTable &Table) {
    // Rolling code over the sequence; a word is indexed only when its last
    // HashSize characters are all bases.
    const auto len = static_cast<std::int64_t>(Sequence.size());
    if (HashSize > 15 || (HashSize > 0 && GetNumChains(HashSize) > Table.NumChains()))
        throw UsageError("words of " + std::to_string(HashSize) +
                         " bases are longer than the words this table indexes");
    if (HashSize <= 0 || len < HashSize)
        return;
    std::vector<std::int32_t> codes(static_cast<std::size_t>(len - HashSize + 1), -1);
    const std::uint32_t mask = static_cast<std::uint32_t>(GetNumChains(HashSize)) - 1;
    std::uint32_t code = 0;
    std::int64_t run = 0; // bases since the last non-base character
    for (std::int64_t i = 0; i < len; ++i) {
        const int c = BaseCode(Sequence[i]);
        if (c < 0) {
            run = 0;
            continue;
        }
        code = ((code << 2) | static_cast<std::uint32_t>(c)) & mask;
        if (++run >= HashSize)
            codes[static_cast<std::size_t>(i - HashSize + 1)] = static_cast<std::int32_t>(code);
    }
    Table.InsertDescending(codes);
}

void MakeLookupTable(const Tdnaclass &DNA, std::int32_t HashSize, TLookupTable &Table) {
    MakeLookupTable(DNA.Sequence(), HashSize, Table);
}

void MakeProbeLookupTable(std::string_view Probe, std::int32_t HashSize, TLookupTable &Table) {
    const auto len = static_cast<std::int32_t>(Probe.size());
    for (std::int32_t i = 1; i <= len - HashSize + 1; ++i)
        Table.Insert(Probe.substr(static_cast<std::size_t>(i - 1), HashSize),
                     static_cast<std::uint32_t>(i));
}

void ShowHashData(TLookupTable &Table, std::int32_t NoChains, std::ostream &Out) {
    char index[16];
    for (std::int32_t i = 0; i < NoChains; ++i) {
        std::snprintf(index, sizeof index, "%4d", static_cast<int>(i));
        Out << index << " : " << Table.Count(i) << '\n';
    }
}

namespace {
// Walks, code by code of the probe's words (ProbeWords), the occurrences of
// the plain word (direct strand) and of its reverse complement
// (complementary strand), as
// `walk(code, f)` hands them to f, and calls vote(start, strand index) for
// every occurrence that puts the whole probe inside the target: index 0
// direct, 1 complementary.
template <typename Walk, typename Vote>
void CastVotes(const TProbeWords &Words, std::int32_t ProbeLen, std::int32_t DNALen, bool Direct,
               bool Complementary, Walk walk, Vote vote) {
    const std::int32_t w = Words.WordSize;
    const std::int64_t lastStart = static_cast<std::int64_t>(DNALen) - ProbeLen + 1;
    for (std::size_t k = 0; k < Words.Direct.size(); ++k) {
        const std::int64_t shift = Words.Shift[k]; // 0-based start of the word in the probe
        if (Direct) {
            walk(Words.Direct[k], [&](std::uint32_t position) {
                const std::int64_t start = static_cast<std::int64_t>(position) - shift;
                if (start > 0 && start <= lastStart)
                    vote(static_cast<std::int32_t>(start), 0);
            });
        }
        if (Complementary) {
            // The reverse complement of the probe word sits on the direct
            // strand; its start there maps to a start on the reverse complement.
            const std::int64_t offset = static_cast<std::int64_t>(DNALen) - w - shift + 2;
            walk(Words.Complementary[k], [&](std::uint32_t position) {
                const std::int64_t start = offset - static_cast<std::int64_t>(position);
                if (start > 0 && start <= lastStart)
                    vote(static_cast<std::int32_t>(start), 1);
            });
        }
    }
}

// Every plain word of the probe, however many: the lookup-table paths have
// no target sequence to scan instead.
TProbeWords AllProbeWords(std::string_view Probe, std::int32_t HashSize) {
    return ProbeWords(Probe, HashSize, std::numeric_limits<std::uint64_t>::max());
}

// The chains of a lookup table, front to back.
auto ChainWalk(const TLookupTable &Table) {
    return [&Table](std::int32_t code, auto f) {
        const auto &pool = Table.Pool();
        for (std::int32_t p = Table.Head(code); p != -1; p = pool[p].Next)
            f(pool[p].Position);
    };
}

constexpr TStrand kStrands[2] = {TStrand::tsDirect, TStrand::tsComplementary};

bool Searchable(std::int32_t HashSize, const TLookupTable &Table) {
    // No words to look up, or a table made for shorter words (past 15 bases
    // a word's code no longer fits the 32-bit chain count).
    return HashSize > 0 && HashSize <= 15 && GetNumChains(HashSize) <= Table.NumChains();
}

// Counts the votes of one probe in `Votes` and appends the starts that reach
// HitCutoff to Sites in the order they reach it. `length(code)` is the
// number of occurrences of a word, to bound the votes.
template <typename Walk, typename Length>
void CountVotes(TVoteTable &Votes, std::string_view Probe, std::int32_t HashSize,
                std::int32_t DNALen, std::int32_t HitCutoff, TStrand Strand, TSitesList &Sites,
                Walk walk, Length length) {
    const bool direct = Strand != TStrand::tsComplementary;
    const bool complementary = Strand != TStrand::tsDirect;
    const std::int64_t lastStart = static_cast<std::int64_t>(DNALen) - std::ssize(Probe) + 1;
    if (lastStart < 1 || std::ssize(Probe) < HashSize)
        return;
    const TProbeWords words = AllProbeWords(Probe, HashSize);
    std::size_t maxVotes = 0;
    for (std::size_t k = 0; k < words.Direct.size(); ++k) {
        if (direct)
            maxVotes += length(words.Direct[k]);
        if (complementary)
            maxVotes += length(words.Complementary[k]);
    }
    // Keys start * 2 + strand: no more than the possible starts on both strands.
    Votes.Begin(2 * static_cast<std::uint64_t>(lastStart) + 2, maxVotes, HitCutoff);
    CastVotes(words, static_cast<std::int32_t>(Probe.size()), DNALen, direct, complementary, walk,
              [&](std::int32_t start, int strand) {
                  Votes.Add(static_cast<std::uint32_t>(start) << 1 |
                            static_cast<std::uint32_t>(strand));
              });
    for (std::uint32_t key : Votes.Finish())
        Sites.Insert(TSite{static_cast<std::int32_t>(key >> 1), kStrands[key & 1]});
}
} // namespace

void HashProbe(THashTablaclass &PosArrayD, THashTablaclass &PosArrayC, std::int32_t PHSize,
               std::string_view Probe, std::int32_t HashSize, const TLookupTable &Table,
               std::int32_t DNALen, std::int32_t HitCutoff, TStrand Strand, TSitesList &Sites) {
    if (!Searchable(HashSize, Table))
        return;
    const bool direct = Strand != TStrand::tsComplementary;
    const bool complementary = Strand != TStrand::tsDirect;
    if (direct)
        PosArrayD.Reset(PHSize);
    if (complementary)
        PosArrayC.Reset(PHSize);
    THashTablaclass *tables[2] = {&PosArrayD, &PosArrayC};
    CastVotes(AllProbeWords(Probe, HashSize), static_cast<std::int32_t>(Probe.size()), DNALen,
              direct, complementary, ChainWalk(Table), [&](std::int32_t start, int strand) {
                  taarray::TCell &cell = tables[strand]->Vote(start);
                  if (cell.Frequency >= HitCutoff && !cell.Pushed) {
                      Sites.Insert(TSite{start, kStrands[strand]});
                      cell.Pushed = true;
                  }
              });
}

void HashProbe(TVoteTable &Votes, std::string_view Probe, std::int32_t HashSize,
               const TLookupTable &Table, std::int32_t DNALen, std::int32_t HitCutoff,
               TStrand Strand, TSitesList &Sites) {
    if (!Searchable(HashSize, Table))
        return;
    CountVotes(Votes, Probe, HashSize, DNALen, HitCutoff, Strand, Sites, ChainWalk(Table),
               [&Table](std::int32_t code) {
                   return static_cast<std::size_t>(code < 0 ? 0 : Table.ChainLength(code));
               });
}

TProbeWords ProbeWords(std::string_view Probe, std::int32_t WordSize, std::uint64_t MaxExtra) {
    TProbeWords words;
    words.WordSize = WordSize;
    if (WordSize <= 0 || Probe.size() < static_cast<std::size_t>(WordSize))
        return words;
    const auto w = static_cast<std::size_t>(WordSize);
    for (std::size_t i = 0; i + w <= Probe.size(); ++i)
        words.Variants += SeedVariantCount(Probe.substr(i, w));
    const std::uint64_t plain = Probe.size() - w + 1; // one code a word
    if (words.Variants > plain && words.Variants - plain > MaxExtra) {
        words.Scan = true;
        return words;
    }
    std::vector<std::uint32_t> codes;
    for (std::size_t i = 0; i + w <= Probe.size(); ++i) {
        codes.clear();
        if (SeedVariantCount(Probe.substr(i, w)) == 0)
            continue; // a letter that stands for no base: the word pairs with nothing
        AppendSeedVariants(Probe.substr(i, w), codes);
        for (std::uint32_t code : codes) {
            words.Direct.push_back(static_cast<std::int32_t>(code));
            words.Complementary.push_back(
                static_cast<std::int32_t>(ReverseComplementCode(code, w)));
            words.Shift.push_back(static_cast<std::int32_t>(i));
        }
    }
    return words;
}

std::string ScannedProbeWarning(std::size_t Index, const TProbeWords &Words) {
    return "Warning: probe " + std::to_string(Index) +
           " is searched start by start, more slowly: its " + std::to_string(Words.WordSize) +
           "-letter words stand for " + std::to_string(Words.Variants) +
           " plain words, more than " + std::to_string(kMaxExtraSeedWords) + " beyond one a word\n";
}

namespace {
// Pairing of one strand's sections with the probe, letter by letter: Set[j]
// is the set of target bases section letter j may be.
struct TScanStrand {
    std::vector<std::uint8_t> Set;
    // Words of w letters wholly paired in the section at `at`.
    std::int32_t PairedWords(const char *at, std::size_t w) const {
        std::int32_t words = 0;
        std::size_t run = 0;
        for (std::size_t j = 0; j < Set.size(); ++j) {
            run = (TargetBaseSet(at[j]) & Set[j]) != 0 ? run + 1 : 0;
            words += run >= w ? 1 : 0;
        }
        return words;
    }
};
} // namespace

void ScanProbe(std::string_view Probe, std::string_view Target, std::int32_t WordSize,
               std::int32_t HitCutoff, TStrand Strand, TSitesList &Sites) {
    const std::size_t len = Probe.size(), n = Target.size();
    if (WordSize < 1 || len < static_cast<std::size_t>(WordSize) || n < len)
        return;
    // Direct: the section holds a copy of the probe. Complementary: it is the
    // probe's partner, read backwards and complemented.
    TScanStrand direct, complementary;
    for (std::size_t j = 0; j < len; ++j) {
        direct.Set.push_back(static_cast<std::uint8_t>(ProbeBaseSet(Probe[j])));
        complementary.Set.push_back(
            static_cast<std::uint8_t>(ComplementBaseSet(ProbeBaseSet(Probe[len - 1 - j]))));
    }
    const auto w = static_cast<std::size_t>(WordSize);
    const std::size_t starts = n - len + 1;
    if (Strand != TStrand::tsComplementary)
        for (std::size_t at = 0; at < starts; ++at)
            if (direct.PairedWords(Target.data() + at, w) >= HitCutoff)
                Sites.Insert(TSite{static_cast<std::int32_t>(at + 1), TStrand::tsDirect});
    if (Strand != TStrand::tsDirect)
        // Start s on the reverse complement covers direct positions from n - len + 2 - s.
        for (std::size_t s = 1; s <= starts; ++s)
            if (complementary.PairedWords(Target.data() + (n - len + 1 - s), w) >= HitCutoff)
                Sites.Insert(TSite{static_cast<std::int32_t>(s), TStrand::tsComplementary});
}

void HashProbe(TVoteTable &Votes, std::string_view Probe, const TWordIndex &Index,
               std::int32_t DNALen, std::int32_t HitCutoff, TStrand Strand, TSitesList &Sites) {
    HashProbe(Votes, Probe, ProbeWords(Probe, Index.WordSize()), Index, DNALen, HitCutoff, Strand,
              Sites);
}

void HashProbe(TVoteTable &Votes, std::string_view Probe, const TProbeWords &Words,
               const TWordIndex &Index, std::int32_t DNALen, std::int32_t HitCutoff, TStrand Strand,
               TSitesList &Sites) {
    const std::int32_t w = Index.WordSize();
    if (w < 1)
        return;
    if (Words.WordSize != w)
        throw UsageError("the probe's words are of " + std::to_string(Words.WordSize) +
                         " bases, the index's of " + std::to_string(w));
    if (Words.Scan)
        throw UsageError("a probe whose words stand for " + std::to_string(Words.Variants) +
                         " plain words is not looked up word by word: it is scanned");
    const bool direct = Strand != TStrand::tsComplementary;
    const bool complementary = Strand != TStrand::tsDirect;
    const auto len = static_cast<std::int64_t>(Probe.size());
    const std::int64_t lastStart = static_cast<std::int64_t>(DNALen) - len + 1;
    if (lastStart < 1 || len < w)
        return;
    // Each word's occurrences are looked up once, to bound the votes and to cast them.
    const std::size_t n = Words.Direct.size();
    thread_local std::vector<std::span<const std::uint32_t>> found;
    found.assign(2 * n, {});
    std::size_t maxVotes = 0;
    for (std::size_t i = 0; i < n; ++i) {
        if (direct)
            found[2 * i] = Index.Positions(Words.Direct[i]);
        if (complementary)
            found[2 * i + 1] = Index.Positions(Words.Complementary[i]);
        maxVotes += found[2 * i].size() + found[2 * i + 1].size();
        // The lists lie anywhere in the index: start reading them now.
        for (const auto &list : {found[2 * i], found[2 * i + 1]})
            if (!list.empty())
                __builtin_prefetch(list.data());
    }
    Votes.Begin(2 * static_cast<std::uint64_t>(lastStart) + 2, maxVotes, HitCutoff);
    for (std::size_t i = 0; i < n; ++i) {
        // Code i, of the probe word at 0-based start Shift[i] = k, found at
        // `position` puts the probe's start at position - k on the direct
        // strand, and at DNALen - w - k + 2 - position counted on the
        // reverse complement.
        const auto shift = static_cast<std::int64_t>(Words.Shift[i]);
        for (std::uint32_t position : found[2 * i]) {
            const std::int64_t start = static_cast<std::int64_t>(position) - shift;
            if (start > 0 && start <= lastStart)
                Votes.Add(static_cast<std::uint32_t>(start) << 1);
        }
        const std::int64_t offset = static_cast<std::int64_t>(DNALen) - w - shift + 2;
        for (std::uint32_t position : found[2 * i + 1]) {
            const std::int64_t start = offset - static_cast<std::int64_t>(position);
            if (start > 0 && start <= lastStart)
                Votes.Add(static_cast<std::uint32_t>(start) << 1 | 1u);
        }
    }
    for (std::uint32_t key : Votes.Finish())
        Sites.Insert(TSite{static_cast<std::int32_t>(key >> 1), kStrands[key & 1]});
}

void HashProbeOld(THashTablaclass &PosArray, std::int32_t PHSize, std::string_view Probe,
                  std::int32_t HashSize, const TLookupTable &Table, std::int32_t DNALen,
                  std::int32_t HitCutoff, TSitesList &Sites) {
    THashTablaclass unused(0);
    HashProbe(PosArray, unused, PHSize, Probe, HashSize, Table, DNALen, HitCutoff,
              TStrand::tsDirect, Sites);
}

namespace {
// The bases a target section must hold, position by position, for the probe
// to pair with the strand opposite it (Direct: a copy of the probe) or with
// the section itself (Complementary: the probe's reverse complement), by the
// rule of PairingRule.hpp. A position of one base is compared as a character
// (Valid 1); a degenerate one is listed in Open with its set of bases; a
// letter that stands for no base pairs with nothing (Valid 0, not listed).
struct TPairPattern {
    std::string Direct, Complementary;
    std::vector<std::uint8_t> ValidDirect, ValidComplementary;
    std::vector<std::pair<std::size_t, unsigned>> OpenDirect, OpenComplementary;

    explicit TPairPattern(std::string_view Probe)
        : Direct(Probe.size(), '\0'), Complementary(Probe.size(), '\0'), ValidDirect(Probe.size()),
          ValidComplementary(Probe.size()) {
        const std::size_t len = Probe.size();
        for (std::size_t i = 0; i < len; ++i) {
            const unsigned set = ProbeBaseSet(Probe[i]);
            const unsigned partner = ComplementBaseSet(set);
            if (BaseSetSize(set) == 1) {
                Direct[i] = BaseOfSet(set);
                Complementary[len - 1 - i] = BaseOfSet(partner);
                ValidDirect[i] = ValidComplementary[len - 1 - i] = 1;
            } else if (set != 0) {
                OpenDirect.emplace_back(i, set);
                OpenComplementary.emplace_back(len - 1 - i, partner);
            }
        }
    }

    // Mismatches of the probe against the partner strand of the section of
    // the target starting at Start (0-based): Compare's count when neither
    // the probe nor the partner strand holds an "X", and Compare gives the
    // whole length otherwise, so a candidate rejected here is truly rejected.
    std::int32_t Mismatches(std::string_view Target, std::size_t Start, bool OnDirect) const {
        const std::string &want = OnDirect ? Direct : Complementary;
        const std::uint8_t *valid = OnDirect ? ValidDirect.data() : ValidComplementary.data();
        const char *section = Target.data() + Start;
        const std::size_t len = want.size();
        std::int32_t matches = 0;
        for (std::size_t i = 0; i < len; ++i) // no early exit: branch-free, vectorizable
            matches += (section[i] == want[i]) & valid[i];
        for (const auto &[at, set] : OnDirect ? OpenDirect : OpenComplementary)
            matches += (TargetBaseSet(section[at]) & set) != 0 ? 1 : 0;
        return static_cast<std::int32_t>(len) - matches;
    }
};
// Scratch of KefHybridization, one per thread.
std::vector<TSite> &Candidates() {
    thread_local std::vector<TSite> candidates;
    return candidates;
}
std::vector<std::int64_t> &CandidateStarts() {
    thread_local std::vector<std::int64_t> starts;
    return starts;
}
} // namespace

void KefHybridization(TDNAoligoMismatch &DNA, TSitesList &Sites, const std::string &Probe,
                      std::int32_t /*NoProbe*/, std::int32_t Mismatches, double GCutoff,
                      TAllowed Allowed, TResultStorage ResultStorage, THybSitesList &HybSites) {
    TOligoMismatch &oligo = DNA.OligoMismatch();
    const auto lenSec = static_cast<std::int32_t>(Probe.size());
    const std::int64_t dnaLen = DNA.GetDNALength();
    const bool anyCount = Allowed == TAllowed::allsites;
    const TPairPattern pattern(Probe);
    // A degenerate or lower-case probe is scored as the plain probe that
    // stands for it at each site.
    const bool plain = IsPlainProbe(Probe);
    THybSite best;
    bool haveBest = false;
    // The candidates lie anywhere in the target: ask for each one's bases a
    // few candidates ahead, so that reading them does not wait on memory.
    std::vector<TSite> &candidates = Candidates();
    candidates.clear();
    for (Sites.First(); Sites.Status() != linked::TStatus::EOL; Sites.Next())
        candidates.push_back(Sites.GetSite());
    constexpr std::size_t kAhead = 32;
    const char *bases = DNA.Sequence().data();
    std::vector<std::int64_t> &starts = CandidateStarts();
    starts.clear();
    for (const TSite &site : candidates) {
        const std::int64_t at =
            site.Strand == TStrand::tsDirect ? site.Position : dnaLen - site.Position - lenSec + 2;
        starts.push_back(std::clamp<std::int64_t>(at - 1, 0, dnaLen > 0 ? dnaLen - 1 : 0));
    }
    for (std::size_t i = 0; i < kAhead && i < starts.size(); ++i)
        __builtin_prefetch(bases + starts[i]);
    for (std::size_t c = 0; c < candidates.size(); ++c) {
        if (c + kAhead < starts.size())
            __builtin_prefetch(bases + starts[c + kAhead]);
        const TSite site = candidates[c];
        const bool direct = site.Strand == TStrand::tsDirect;
        const std::int64_t start = direct ? site.Position : dnaLen - site.Position - lenSec + 2;
        if (!anyCount && start >= 1 && start + lenSec - 1 <= dnaLen &&
            pattern.Mismatches(DNA.Sequence(), static_cast<std::size_t>(start - 1), direct) >
                Mismatches)
            continue;
        std::string section = direct ? DNA.GetComplementarySection(site.Position, lenSec)
                                     : DNA.GetSection(static_cast<std::int32_t>(start), lenSec);
        if (plain)
            oligo.SetOligonucleotide(Probe);
        else
            oligo.SetOligonucleotide(ScoredProbe(oligo, Probe, section));
        oligo.SetComplement(section);
        if (!anyCount && Compare(Probe, oligo.GetComplement()) > Mismatches)
            continue;
        oligo.SetCheckEnds(true);
        oligo.CheckPairingProperties();
        const double g = oligo.GetGibbs();
        if (!(g < GCutoff))
            continue;
        THybSite accepted{site.Position, site.Strand, oligo.GetComplement(), g};
        if (ResultStorage == TResultStorage::rsAllSites) {
            HybSites.Insert(accepted);
        } else if (!haveBest || g < best.G) {
            best = std::move(accepted);
            haveBest = true;
        }
    }
    if (ResultStorage == TResultStorage::rsMoreStableSite && haveBest)
        HybSites.Insert(best);
}

} // namespace quintrel
