// Primer-side seed index and the pass of a record past it.
#include "engine/PrimerScan.hpp"

#include "sequence/BaseCode.hpp"
#include "sequence/Iupac.hpp"
#include "sequence/PairingRule.hpp"
#include "sequence/SeedVariants.hpp"
#include "text/Errors.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <tuple>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace quintrel {

namespace {

constexpr std::int32_t kMaxKey = 8; // 4^8 = 65,536 key codes
constexpr std::int32_t kMaxChunks = 16;
// Positions a hit buffer holds: the scan codes this many bases, then looks
// their keys up, so that the pass over the bases runs without branching on
// what it finds.
constexpr std::int64_t kHitRun = 512;
// Codes of the run before that a run's first words of 8 bases need, and more
// for the shorter words they are made of.
constexpr std::size_t kCarry = 16;

// The pairing rule (sequence/PairingRule.hpp) as a table by letter: the
// 4-bit base set of a code (A 1, C 2, G 4, T 8; 0 for a letter that is no code).
constexpr std::array<std::uint8_t, 256> MakeMasks() {
    std::array<std::uint8_t, 256> m{};
    for (int c = 1; c < 256; ++c)
        m[c] = static_cast<std::uint8_t>(ProbeBaseSet(static_cast<char>(c)));
    return m;
}
constexpr std::array<std::uint8_t, 256> kCodeMask = MakeMasks();

// The scan's code of a target letter: A 0, C 1, G 2, T 3, and 0 for the rest.
constexpr std::array<std::uint8_t, 256> MakeScanCodes() {
    std::array<std::uint8_t, 256> m{};
    for (int c = 1; c < 256; ++c)
        m[c] = static_cast<std::uint8_t>(std::max(0, BaseCode(static_cast<char>(c))));
    return m;
}
constexpr std::array<std::uint8_t, 256> kScanCode = MakeScanCodes();

// The pairing rule's base of a target letter as a one-bit set (A 1, C 2, G 4,
// T 8; 0 for a letter that pairs with nothing).
constexpr std::array<std::uint8_t, 256> MakeTargetBits() {
    std::array<std::uint8_t, 256> m{};
    for (int c = 1; c < 256; ++c)
        m[c] = static_cast<std::uint8_t>(TargetBaseSet(static_cast<char>(c)));
    return m;
}
constexpr std::array<std::uint8_t, 256> kTargetBit = MakeTargetBits();

// Only these target letters pair, base b being bit b of a code's set.
constexpr char kTargetLetters[4] = {'A', 'C', 'G', 'T'};
static_assert(TargetBaseSet('A') == 1 && TargetBaseSet('C') == 2 && TargetBaseSet('G') == 4 &&
              TargetBaseSet('T') == 8 && TargetBaseSet('a') == 0 && TargetBaseSet('N') == 0);

std::string IupacReverseComplement(const std::string &primer) {
    std::string out(primer.rbegin(), primer.rend());
    for (char &c : out)
        c = IupacComplement(c);
    return out;
}

// Set bits of a chunk, without a library call where the target has no
// instruction for it.
std::int32_t Ones(std::uint16_t bits) {
    std::uint32_t x = bits;
    x -= x >> 1 & 0x5555u;
    x = (x & 0x3333u) + (x >> 2 & 0x3333u);
    x = (x + (x >> 4)) & 0x0F0Fu;
    return static_cast<std::int32_t>((x + (x >> 8)) & 0x1Fu);
}

} // namespace

// Bit i set when the target letter window[i] pairs with primer position i of
// a chunk whose bases `pairs` gives (16 bytes per base, 0xFF where it pairs).
std::uint16_t TPrimerScan::PairBits(const std::uint8_t *pairs, const char *window) {
#if defined(__SSE2__)
    const __m128i letters = _mm_loadu_si128(reinterpret_cast<const __m128i *>(window));
    __m128i paired = _mm_setzero_si128();
    for (int b = 0; b < 4; ++b) {
        const __m128i is = _mm_cmpeq_epi8(letters, _mm_set1_epi8(kTargetLetters[b]));
        const __m128i base =
            _mm_loadu_si128(reinterpret_cast<const __m128i *>(pairs + kChunk * b));
        paired = _mm_or_si128(paired, _mm_and_si128(is, base));
    }
    return static_cast<std::uint16_t>(_mm_movemask_epi8(paired));
#else
    std::uint16_t bits = 0;
    for (int i = 0; i < kChunk; ++i)
        if (const int b = BaseCode(window[i]); b >= 0 && pairs[kChunk * b + i] != 0)
            bits = static_cast<std::uint16_t>(bits | 1u << i);
    return bits;
#endif
}

TPrimerScan::TPrimerScan(const std::vector<std::string> &Primers, const std::vector<bool> &Wanted,
                         std::int32_t Mismatches, std::int32_t ThreePrime,
                         std::uint64_t MaxSeeds)
    : FMismatches(Mismatches), FThreePrime(ThreePrime) {
    for (std::size_t p = 0; p < Primers.size(); ++p)
        if (Wanted[p]) {
            if (Primers[p].size() > static_cast<std::size_t>(kChunk * kMaxChunks))
                throw UsageError("a primer of " + std::to_string(Primers[p].size()) +
                                 " bases is longer than the " +
                                 std::to_string(kChunk * kMaxChunks) + " the scan takes");
            if (Primers[p].size() <= static_cast<std::size_t>(std::max(Mismatches, 0)))
                throw UsageError("a primer of " + std::to_string(Primers[p].size()) +
                                 " bases holds no seed word for " + std::to_string(Mismatches) +
                                 " mismatches");
            FLongest =
                std::max<std::int64_t>(FLongest, static_cast<std::int64_t>(Primers[p].size()));
            AddOriented(static_cast<std::uint32_t>(p), true, Primers[p]);
            AddOriented(static_cast<std::uint32_t>(p), false, IupacReverseComplement(Primers[p]));
        }
    BuildTable(MaxSeeds);
}

void TPrimerScan::AddOriented(std::uint32_t primer, bool plus, std::string text) {
    TOriented o;
    o.Primer = primer;
    o.Plus = plus;
    const auto len = static_cast<std::int32_t>(text.size());
    for (char c : text)
        o.Masks.push_back(kCodeMask[static_cast<unsigned char>(c)]);
    o.Text = std::move(text);
    // The primer's 3' end is the right end of its own sequence, the left end
    // of its reverse complement.
    const std::int32_t k = std::min(FThreePrime, len);
    o.TailFrom = plus ? len - k : 0;
    o.TailTo = plus ? len : k;
    ChooseKeys(o, FMismatches + 1);
    LayChunks(o);
    FOriented.push_back(std::move(o));
}

// Sets bits [from, to) of a primer's chunks, those from `first` on.
void TPrimerScan::SetBits(std::vector<std::uint16_t> &chunks, std::size_t first,
                          std::int32_t from, std::int32_t to) {
    for (std::int32_t i = from; i < to; ++i)
        chunks[first + static_cast<std::size_t>(i / kChunk)] |=
            static_cast<std::uint16_t>(1u << (i % kChunk));
}

void TPrimerScan::LayChunks(TOriented &o) {
    const auto len = static_cast<std::int32_t>(o.Masks.size());
    const auto chunks = static_cast<std::size_t>((len + kChunk - 1) / kChunk);
    o.PairsBase.assign(chunks * 4 * kChunk, 0);
    for (std::int32_t i = 0; i < len; ++i)
        for (std::int32_t b = 0; b < 4; ++b)
            if (o.Masks[static_cast<std::size_t>(i)] >> b & 1)
                o.PairsBase[static_cast<std::size_t>((i / kChunk * 4 + b) * kChunk + i % kChunk)] =
                    0xFF;
    o.Length.assign(chunks, 0);
    o.Tail.assign(chunks, 0);
    o.Keys.assign(chunks * o.KeyAt.size(), 0);
    SetBits(o.Length, 0, 0, len);
    SetBits(o.Tail, 0, o.TailFrom, o.TailTo);
    for (std::size_t part = 0; part < o.KeyAt.size(); ++part)
        SetBits(o.Keys, part * chunks, o.KeyAt[part], o.KeyAt[part] + o.KeyLength[part]);
}

// The key of a part as the table holds it: its last `length` bases at most.
std::string_view TPrimerScan::TableKey(const TOriented &o, std::uint32_t part,
                                       std::int32_t length) {
    const std::int32_t w = std::min(o.KeyLength[part], length);
    return std::string_view(o.Text).substr(
        static_cast<std::size_t>(o.KeyAt[part] + o.KeyLength[part] - w), static_cast<std::size_t>(w));
}

// The longest code (8 bases at most) whose table holds at most maxSeeds
// seeds: a key shorter than the code stands for every word that ends in it,
// a longer one is cut to its end (its whole is judged with the site).
std::int32_t TPrimerScan::CodeLength(std::uint64_t maxSeeds) const {
    for (std::int32_t length = kMaxKey; length > 1; --length) {
        std::uint64_t seeds = 0;
        for (const TOriented &o : FOriented)
            for (std::uint32_t part = 0; part < o.KeyAt.size(); ++part)
                seeds += SeedVariantCount(TableKey(o, part, length))
                         << (2 * (length - std::min(o.KeyLength[part], length)));
        if (seeds <= maxSeeds)
            return length;
    }
    return 1;
}

// Every plain word of FCodeLength bases that ends in a key, laid out by code.
void TPrimerScan::BuildTable(std::uint64_t maxSeeds) {
    FCodeLength = CodeLength(maxSeeds);
    std::vector<std::pair<std::uint32_t, TSeed>> keyed;
    std::vector<std::uint32_t> codes;
    for (std::uint32_t o = 0; o < FOriented.size(); ++o) {
        const TOriented &oriented = FOriented[o];
        for (std::uint32_t part = 0; part < oriented.KeyAt.size(); ++part) {
            const std::string_view key = TableKey(oriented, part, FCodeLength);
            // A key with a letter that is no code never pairs in full: the
            // sites come through the other parts.
            codes.clear();
            if (SeedVariantCount(key) > 0)
                AppendSeedVariants(key, codes);
            TSeed seed{o,
                       part,
                       oriented.KeyAt[part] + oriented.KeyLength[part] - 1,
                       static_cast<std::int32_t>(oriented.Masks.size()),
                       oriented.TailFrom,
                       0};
            for (std::int32_t i = std::min(oriented.TailTo - oriented.TailFrom, 4); i-- > 0;)
                seed.TailMasks = seed.TailMasks << 8 |
                                 oriented.Masks[static_cast<std::size_t>(oriented.TailFrom + i)];
            const auto w = static_cast<std::uint32_t>(key.size());
            for (std::uint32_t code : codes)
                for (std::uint32_t before = 0;
                     before < 1u << (2 * (static_cast<std::uint32_t>(FCodeLength) - w)); ++before)
                    keyed.push_back({before << (2 * w) | code, seed});
        }
    }
    std::stable_sort(keyed.begin(), keyed.end(),
                     [](const auto &a, const auto &b) { return a.first < b.first; });
    FOffsets.assign((std::size_t{1} << (2 * FCodeLength)) + 1, 0);
    for (const auto &[code, seed] : keyed) {
        ++FOffsets[code + 1];
        FSeeds.push_back(seed);
    }
    for (std::size_t c = 1; c < FOffsets.size(); ++c)
        FOffsets[c] += FOffsets[c - 1];
    const std::uint32_t mask = (std::uint32_t{1} << (2 * FCodeLength)) - 1;
    FAny.assign(std::size_t{1} << (2 * kMaxKey), 0);
    for (std::uint32_t word = 0; word < FAny.size(); ++word)
        FAny[word] = FOffsets[word & mask] != FOffsets[(word & mask) + 1];
}

// The `parts` disjoint windows of at most 8 bases that a random word of the
// target matches least often together (the sum over windows of their plain
// variants over 4^length): by pigeonhole, a site with fewer mismatches than
// windows pairs in full over one of them. A window with a letter that is no
// code never matches, and is then free.
void TPrimerScan::ChooseKeys(TOriented &o, std::int32_t parts) {
    const auto len = static_cast<std::int32_t>(o.Masks.size());
    const auto cost = [&o](std::int32_t at, std::int32_t w) {
        double share = 1.0;
        for (std::int32_t i = at; i < at + w; ++i)
            share *= __builtin_popcount(o.Masks[static_cast<std::size_t>(i)]) / 4.0;
        return share;
    };
    // best[i][j]: j windows within the first i bases; taken[i][j]: the length
    // of the window ending at base i, or 0 when base i - 1 is in none.
    const auto cols = static_cast<std::size_t>(parts) + 1;
    std::vector<double> best((static_cast<std::size_t>(len) + 1) * cols, HUGE_VAL);
    std::vector<std::int32_t> taken(best.size(), 0);
    best[0] = 0.0;
    for (std::int32_t i = 1; i <= len; ++i)
        for (std::size_t j = 0; j < cols; ++j) {
            const std::size_t at = static_cast<std::size_t>(i) * cols + j;
            best[at] = best[at - cols];
            for (std::int32_t w = 1; j > 0 && w <= std::min(i, kMaxKey); ++w) {
                const double c = best[static_cast<std::size_t>(i - w) * cols + j - 1] + cost(i - w, w);
                if (c < best[at])
                    best[at] = c, taken[at] = w;
            }
        }
    for (std::int32_t i = len, j = parts; j > 0;) {
        const std::int32_t w = taken[static_cast<std::size_t>(i) * cols + static_cast<std::size_t>(j)];
        if (w == 0) {
            --i;
            continue;
        }
        o.KeyAt.insert(o.KeyAt.begin(), i - w);
        o.KeyLength.insert(o.KeyLength.begin(), w);
        i -= w;
        --j;
    }
}

// The primer's chunks are read whole from `window`: the bytes past its end
// are read, not judged.
bool TPrimerScan::Counted(const TOriented &o, std::uint32_t part, const char *window,
                          std::int32_t &mismatches) const {
    const auto chunks = static_cast<std::size_t>(o.Chunks());
    std::array<std::uint16_t, kMaxChunks> bits;
    // From the primer's 3' end, where most candidates fail.
    for (std::size_t i = 0; i < chunks; ++i) {
        const std::size_t c = o.Plus ? chunks - 1 - i : i;
        bits[c] = PairBits(&o.PairsBase[c * 4 * kChunk], window + c * kChunk);
        if ((bits[c] & o.Tail[c]) != o.Tail[c])
            return false;
    }
    const auto keyPairs = [&](std::uint32_t p) {
        const std::uint16_t *key = &o.Keys[p * chunks];
        for (std::size_t c = 0; c < chunks; ++c)
            if ((bits[c] & key[c]) != key[c])
                return false;
        return true;
    };
    // The scan codes a letter that is no base as a base: its own key is
    // judged too.
    if (!keyPairs(part))
        return false;
    mismatches = 0;
    for (std::size_t c = 0; c < chunks; ++c)
        mismatches += Ones(static_cast<std::uint16_t>(o.Length[c] & ~bits[c]));
    if (mismatches > FMismatches)
        return false;
    // Kept through the first part whose key pairs in full.
    for (std::uint32_t earlier = 0; earlier < part; ++earlier)
        if (keyPairs(earlier))
            return false;
    return true;
}

// A site comes through its parts' keys left to right, so that one already
// kept through an earlier part is known by its start in `kept` (by oriented
// primer) without counting it again.
void TPrimerScan::Candidates(std::uint32_t code, std::int64_t p, std::string_view bases,
                             std::int64_t from, std::int64_t to, std::int64_t *kept,
                             std::vector<TScanSite> &sites) const {
    const auto n = static_cast<std::int64_t>(bases.size());
    for (std::uint32_t s = FOffsets[code]; s < FOffsets[code + 1]; ++s) {
        const TSeed &seed = FSeeds[s];
        const std::int64_t start = p - seed.Back;
        if (start < from || start >= to || start + seed.Length > n || kept[seed.Oriented] == start)
            continue;
        const auto *tail = reinterpret_cast<const unsigned char *>(bases.data() + start + seed.TailAt);
        bool pairs = true;
        for (std::uint32_t masks = seed.TailMasks; pairs && masks != 0; masks >>= 8, ++tail)
            pairs = (masks & kTargetBit[*tail]) != 0;
        if (pairs && Judged(seed, start, bases, sites))
            kept[seed.Oriented] = start;
    }
}

// The candidate counted in full; near the end of the bases, its chunks are
// read from a copy.
bool TPrimerScan::Judged(const TSeed &seed, std::int64_t start, std::string_view bases,
                         std::vector<TScanSite> &sites) const {
    const TOriented &o = FOriented[seed.Oriented];
    const auto n = static_cast<std::int64_t>(bases.size());
    const char *window = bases.data() + start;
    std::array<char, kChunk * kMaxChunks> padded;
    if (start + o.Chunks() * kChunk > n) {
        padded.fill('\0');
        std::memcpy(padded.data(), window, static_cast<std::size_t>(n - start));
        window = padded.data();
    }
    std::int32_t mismatches = 0;
    if (!Counted(o, seed.Part, window, mismatches))
        return false;
    sites.push_back(TScanSite{o.Primer, start, o.Plus, mismatches});
    return true;
}

// The codes of the last 8 bases at each of `count` positions (A 0, C 1,
// G 2, T 3, the latest least significant), from the run's letters and the
// last kCarry codes before them: codes[-kCarry, 0) on entry. A letter that
// is no base takes some code: the key it falls in is judged in full with the
// site. Reads whole blocks of 16 letters and codes past `count`.
void TPrimerScan::WordCodes(const unsigned char *letters, std::size_t count, std::uint8_t *codes,
                            std::uint8_t *pairs, std::uint8_t *quads, std::uint16_t *words) {
#if defined(__SSE2__)
    // A letter's bits 1 and 2 tell A, C, G, T apart (A 0, C 1, G 3, T 2);
    // G and T then swap by bit 1.
    const __m128i three = _mm_set1_epi8(3), one = _mm_set1_epi8(1);
    const auto load = [](const std::uint8_t *at) {
        return _mm_loadu_si128(reinterpret_cast<const __m128i *>(at));
    };
    const auto store = [](std::uint8_t *at, __m128i v) {
        _mm_storeu_si128(reinterpret_cast<__m128i *>(at), v);
    };
    for (std::size_t k = 0; k < count; k += 16) {
        const __m128i bits = _mm_and_si128(_mm_srli_epi16(load(letters + k), 1), three);
        store(codes + k, _mm_xor_si128(bits, _mm_and_si128(_mm_srli_epi16(bits, 1), one)));
    }
    // Words of 2, 4, then 8 bases, each from two of half its length; the
    // shorter ones start early enough for the longer ones' first positions.
    for (std::ptrdiff_t k = -12; k < static_cast<std::ptrdiff_t>(count); k += 16)
        store(pairs + k, _mm_or_si128(_mm_slli_epi16(load(codes + k - 1), 2), load(codes + k)));
    for (std::ptrdiff_t k = -8; k < static_cast<std::ptrdiff_t>(count); k += 16)
        store(quads + k, _mm_or_si128(_mm_and_si128(_mm_slli_epi16(load(pairs + k - 2), 4),
                                                    _mm_set1_epi8(static_cast<char>(0xF0))),
                                      load(pairs + k)));
    for (std::size_t k = 0; k < count; k += 16) {
        const __m128i low = load(quads + k), high = load(quads + k - 4);
        _mm_storeu_si128(reinterpret_cast<__m128i *>(words + k), _mm_unpacklo_epi8(low, high));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(words + k + 8), _mm_unpackhi_epi8(low, high));
    }
#else
    for (std::size_t k = 0; k < count; ++k)
        codes[k] = kScanCode[letters[k]];
    for (std::size_t k = 0; k < count; ++k) {
        std::uint32_t word = 0;
        for (std::ptrdiff_t j = 7; j >= 0; --j)
            word = word << 2 | codes[static_cast<std::ptrdiff_t>(k) - j];
        words[k] = static_cast<std::uint16_t>(word);
    }
    (void)pairs;
    (void)quads;
#endif
}

void TPrimerScan::Scan(std::string_view Bases, std::int64_t From, std::int64_t To,
                       std::vector<TScanSite> &Sites) const {
    if (FSeeds.empty())
        return;
    const auto n = static_cast<std::int64_t>(Bases.size());
    const std::int64_t last = std::min(n, To + FLongest); // keys of starts below To end before
    const std::size_t first = Sites.size();
    // Codes by position in the run, after kCarry of the run before (A before
    // From: keys over them give starts before From). Blocks of 16 are
    // written whole, past the run's end.
    std::array<std::uint8_t, kCarry + kHitRun + 16> codes{}, pairs{}, quads{};
    std::array<std::uint16_t, kHitRun + 16> words;
    std::array<unsigned char, kHitRun + 16> letters{}; // a copy at the end of the bases
    std::array<std::uint16_t, kHitRun> hits;
    std::vector<std::int64_t> kept(FOriented.size(), -1);
    const std::uint32_t mask = (std::uint32_t{1} << (2 * FCodeLength)) - 1;
    for (std::int64_t p = std::max<std::int64_t>(From, 0); p < last; p += kHitRun) {
        const auto count = static_cast<std::size_t>(std::min<std::int64_t>(kHitRun, last - p));
        const auto *text = reinterpret_cast<const unsigned char *>(Bases.data() + p);
        if (p + static_cast<std::int64_t>((count + 15) / 16 * 16) > n) {
            std::memcpy(letters.data(), text, count);
            text = letters.data();
        }
        WordCodes(text, count, codes.data() + kCarry, pairs.data() + kCarry,
                  quads.data() + kCarry, words.data());
        std::size_t hit = 0;
        for (std::size_t k = 0; k < count; ++k) {
            hits[hit] = static_cast<std::uint16_t>(k);
            hit += FAny[words[k]];
        }
        for (std::size_t h = 0; h < hit; ++h)
            Candidates(words[hits[h]] & mask, p + hits[h], Bases, From, To, kept.data(), Sites);
        std::memmove(codes.data(), codes.data() + count, kCarry);
    }
    std::sort(Sites.begin() + static_cast<std::ptrdiff_t>(first), Sites.end(),
              [](const TScanSite &a, const TScanSite &b) {
                  return std::tie(a.Start, b.Plus, a.Primer) < std::tie(b.Start, a.Plus, b.Primer);
              });
}

} // namespace quintrel
