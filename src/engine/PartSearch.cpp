// The part search of one probe: look up its spaced words, verify each
// candidate on packed bases, keep every site once, and order the sites as
// the word votes reach their threshold.
#include "engine/PartSearch.hpp"

#include "engine/PartSeeds.hpp"
#include "engine/RunDriver.hpp"

#include <algorithm>
#include <span>
#include <vector>

namespace quintrel {

namespace {

// A site kept, with the moment the votes path would hand it on: the word
// that brings its HitCutoff-th vote, then the strand (direct first), then the
// target position of that word as the index lists it.
struct TKeptSite {
    std::uint64_t Order = 0;
    TSite Site;
};

// One strand's search: the pattern the target window must hold (the probe
// on the direct strand, its reverse complement on the other).
struct TStrandSearch {
    const TSeedIndex &Index;
    std::string_view Target;
    const TPartQuery &Query;
    TPartLayout Layout;
    std::string_view Pattern;
    bool Direct = true;
};

// Probe offsets (0-based, in the probe's own direction) where the window
// starting at At differs from the pattern; the window has few, since it passed
// the packed count.
void Mismatched(const TStrandSearch &s, std::size_t At, std::vector<std::int32_t> &Out) {
    Out.clear();
    const auto length = static_cast<std::int32_t>(s.Pattern.size());
    for (std::int32_t q = 0; q < length; ++q)
        if (s.Target[At + static_cast<std::size_t>(q)] != s.Pattern[static_cast<std::size_t>(q)])
            Out.push_back(s.Direct ? q : length - 1 - q);
    std::sort(Out.begin(), Out.end());
}

// Whether parts First and Second are the first two without a mismatch: the
// one pair of parts that keeps the site, so that it is kept once. Offsets
// are in pattern direction here.
bool FirstCleanPair(const TPartLayout &layout, const std::vector<std::int32_t> &patternMis,
                    std::int32_t First, std::int32_t Second) {
    std::int32_t found[2] = {-1, -1};
    std::int32_t clean = 0;
    for (std::int32_t k = 0; k < layout.Parts && clean < 2; ++k) {
        const std::int32_t from = k * layout.PartSize;
        const bool hit = std::any_of(patternMis.begin(), patternMis.end(), [&](std::int32_t q) {
            return q >= from && q < from + layout.PartSize;
        });
        if (!hit)
            found[clean++] = k;
    }
    return found[0] == First && found[1] == Second;
}

// The 0-based probe word (of WordSize bases) that brings the HitCutoff-th
// exact word, or -1 when the words never reach it. probeMis is sorted.
std::int32_t ReachingWord(const std::vector<std::int32_t> &probeMis, std::int32_t length,
                          const TPartQuery &query) {
    std::int32_t votes = 0;
    std::size_t next = 0; // first mismatch at or after the word's start
    for (std::int32_t i = 0; i + query.WordSize <= length; ++i) {
        while (next < probeMis.size() && probeMis[next] < i)
            ++next;
        if (next < probeMis.size() && probeMis[next] < i + query.WordSize)
            continue;
        if (++votes == query.HitCutoff)
            return i;
    }
    return -1;
}

// Verifies the candidate window at At found by `word`, and keeps it when it
// is a site this pair of parts answers for.
void Candidate(const TStrandSearch &s, const TPackedPattern &packed, const TSeedWord &word,
               std::size_t At, std::vector<TKeptSite> &Kept) {
    if (PackedMismatches(s.Index.Bases(), At, packed, s.Query.Mismatches) > s.Query.Mismatches)
        return;
    thread_local std::vector<std::int32_t> probeMis, patternMis;
    Mismatched(s, At, probeMis);
    patternMis = probeMis;
    if (!s.Direct)
        for (std::int32_t &q : patternMis)
            q = packed.Length - 1 - q;
    if (!FirstCleanPair(s.Layout, patternMis, word.First, word.Second))
        return;
    const std::int32_t reaching = ReachingWord(probeMis, packed.Length, s.Query);
    if (reaching < 0)
        return;
    const auto n = static_cast<std::int64_t>(s.Target.size());
    const auto at = static_cast<std::int64_t>(At);
    TKeptSite kept;
    std::int64_t listed = 0; // where the reaching word's lookup lists the site
    if (s.Direct) {
        kept.Site = {static_cast<std::int32_t>(at + 1), TStrand::tsDirect};
        listed = at + 1 + reaching;
    } else {
        const std::int64_t start = n - at - packed.Length + 1; // on the reverse complement
        kept.Site = {static_cast<std::int32_t>(start), TStrand::tsComplementary};
        listed = n - s.Query.WordSize - reaching + 2 - start;
    }
    kept.Order = static_cast<std::uint64_t>(reaching) << 33 |
                 static_cast<std::uint64_t>(s.Direct ? 0 : 1) << 32 |
                 static_cast<std::uint64_t>(listed);
    Kept.push_back(kept);
}

// A window to verify: its 0-based start and the seed word that found it.
struct TWindow {
    std::uint32_t At = 0;
    std::uint32_t Word = 0;
};

// The windows the seed words of one strand find inside the target, word by
// word. The words' lists lie anywhere in the index: all are asked for
// before any is read.
void FindWindows(const TStrandSearch &s, const std::vector<TSeedWord> &words, std::int32_t length,
                 std::vector<TWindow> &Out) {
    thread_local std::vector<const TShapeIndex *> shapes;
    thread_local std::vector<std::span<const std::uint32_t>> lists;
    shapes.clear();
    lists.clear();
    for (const TSeedWord &word : words) {
        shapes.push_back(&s.Index.Shape(word.Shape));
        shapes.back()->Prefetch(word.Key);
    }
    for (std::size_t w = 0; w < words.size(); ++w) {
        lists.push_back(shapes[w]->Positions(words[w].Key));
        __builtin_prefetch(lists.back().data());
    }
    const std::int64_t lastStart = static_cast<std::int64_t>(s.Target.size()) - length;
    Out.clear();
    for (std::size_t w = 0; w < words.size(); ++w)
        for (std::uint32_t position : lists[w]) {
            const std::int64_t at = static_cast<std::int64_t>(position) - words[w].Offset;
            if (at >= 0 && at <= lastStart)
                Out.push_back({static_cast<std::uint32_t>(at), static_cast<std::uint32_t>(w)});
        }
}

void SearchStrand(const TStrandSearch &s, std::vector<TKeptSite> &Kept) {
    const TPackedPattern packed = PackPattern(s.Pattern);
    thread_local std::vector<TSeedWord> words;
    thread_local std::vector<TWindow> windows;
    words = SeedWords(packed, s.Layout);
    FindWindows(s, words, packed.Length, windows);
    // Each window's bases are asked for some windows ahead of their count.
    constexpr std::size_t kAhead = 16;
    const TPackedBases &bases = s.Index.Bases();
    for (std::size_t i = 0; i < kAhead && i < windows.size(); ++i)
        bases.Prefetch(windows[i].At);
    for (std::size_t i = 0; i < windows.size(); ++i) {
        if (i + kAhead < windows.size())
            bases.Prefetch(windows[i + kAhead].At);
        Candidate(s, packed, words[windows[i].Word], windows[i].At, Kept);
    }
}

} // namespace

void PartSeedProbe(const TSeedIndex &Index, std::string_view Target, const std::string &Probe,
                   const TPartQuery &Query, TSitesList &Sites) {
    const auto length = static_cast<std::int32_t>(Probe.size());
    const TPartLayout layout = PartLayout(length, Query.Mismatches, Index.Cap());
    if (layout.Parts == 0 || Query.WordSize < 1 || Query.HitCutoff < 1 ||
        static_cast<std::int64_t>(Target.size()) < length)
        return;
    thread_local std::vector<TKeptSite> kept;
    kept.clear();
    if (Query.Strand != TStrand::tsComplementary)
        SearchStrand({Index, Target, Query, layout, Probe, true}, kept);
    if (Query.Strand != TStrand::tsDirect) {
        const std::string complement = GetComplement(Probe);
        SearchStrand({Index, Target, Query, layout, complement, false}, kept);
    }
    std::sort(kept.begin(), kept.end(),
              [](const TKeptSite &a, const TKeptSite &b) { return a.Order < b.Order; });
    for (const TKeptSite &k : kept)
        Sites.Insert(k.Site);
}

} // namespace quintrel
