// The probe/site mismatch count, in one pass with 16-byte SSE2 blocks where
// the machine has them.
#include "hybrid/SiteMismatches.hpp"

#include "sequence/PairingRule.hpp"

#include <algorithm>
#include <cstddef>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace quintrel {

namespace {

// A probe letter's base set and a site letter's partner base (PairingRule.hpp),
// so that the two pair exactly when their codes share one of the low 4 bits.
// "X" carries its own bit in both tables; every other character is 0.
constexpr unsigned kXBit = 16;
constexpr unsigned kBaseBits = 15;
struct PairCodes {
    unsigned char probe[256]{};
    unsigned char site[256]{};
    constexpr PairCodes() {
        for (unsigned c = 0; c < 256; ++c) {
            probe[c] = static_cast<unsigned char>(ProbeBaseSet(static_cast<char>(c)));
            site[c] = static_cast<unsigned char>(PartnerBaseSet(static_cast<char>(c)));
        }
        probe['X'] = kXBit, site['X'] = kXBit;
    }
};
constexpr PairCodes kCodes;

// The site character that pairs with a plain probe base, either case; 0 for
// none (a degenerate letter pairs with more than one).
struct Partners {
    unsigned char of[256]{};
    constexpr Partners() {
        of['A'] = of['a'] = 'T', of['C'] = of['c'] = 'G';
        of['G'] = of['g'] = 'C', of['T'] = of['t'] = 'A';
    }
};
constexpr Partners kPartner;

#if defined(__SSE2__)
// Set bits of a 16-bit mask; baseline x86-64 has no popcount instruction,
// and the library call would cost more than these few operations.
inline unsigned Count16(unsigned x) {
    x = x - ((x >> 1) & 0x5555u);
    x = (x & 0x3333u) + ((x >> 2) & 0x3333u);
    x = (x + (x >> 4)) & 0x0F0Fu;
    return (x + (x >> 8)) & 0x1Fu;
}

// Bytes of a 16-byte block in reverse order, with SSE2 shuffles only.
inline __m128i Reverse16(__m128i v) {
    v = _mm_shuffle_epi32(v, _MM_SHUFFLE(0, 1, 2, 3));
    v = _mm_shufflelo_epi16(v, _MM_SHUFFLE(2, 3, 0, 1));
    v = _mm_shufflehi_epi16(v, _MM_SHUFFLE(2, 3, 0, 1));
    return _mm_or_si128(_mm_slli_epi16(v, 8), _mm_srli_epi16(v, 8));
}

// 16 probe bases against the 16 site characters that face them (already
// reversed): adds the pairs of the lanes in `lanes` to `match`, notes any "X"
// in `seen` (a lane counted twice changes nothing there). Lanes whose probe
// letter is not an upper-case A, C, G, T or X (lower case, IUPAC codes,
// anything else) are paired through the tables, one by one.
inline void PairBlock(__m128i p, __m128i s, std::size_t &match, unsigned &seen,
                      unsigned lanes = 0xFFFFu) {
    const __m128i a = _mm_set1_epi8('A'), c = _mm_set1_epi8('C'), g = _mm_set1_epi8('G'),
                  t = _mm_set1_epi8('T'), x = _mm_set1_epi8('X');
    const __m128i pa = _mm_cmpeq_epi8(p, a), pc = _mm_cmpeq_epi8(p, c), pg = _mm_cmpeq_epi8(p, g),
                  pt = _mm_cmpeq_epi8(p, t), px = _mm_cmpeq_epi8(p, x);
    const __m128i at = _mm_or_si128(_mm_and_si128(pa, _mm_cmpeq_epi8(s, t)),
                                    _mm_and_si128(pt, _mm_cmpeq_epi8(s, a)));
    const __m128i gc = _mm_or_si128(_mm_and_si128(pg, _mm_cmpeq_epi8(s, c)),
                                    _mm_and_si128(pc, _mm_cmpeq_epi8(s, g)));
    match += Count16(static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(at, gc))) & lanes);
    if (_mm_movemask_epi8(_mm_or_si128(px, _mm_cmpeq_epi8(s, x))) != 0)
        seen |= kXBit;
    const __m128i plain =
        _mm_or_si128(_mm_or_si128(_mm_or_si128(pa, pc), _mm_or_si128(pg, pt)), px);
    unsigned other = ~static_cast<unsigned>(_mm_movemask_epi8(plain)) & lanes;
    if (other == 0)
        return;
    alignas(16) unsigned char pb[16], sb[16];
    _mm_store_si128(reinterpret_cast<__m128i *>(pb), p);
    _mm_store_si128(reinterpret_cast<__m128i *>(sb), s);
    for (; other != 0; other &= other - 1) {
        const int k = __builtin_ctz(other);
        match += (kCodes.probe[pb[k]] & kCodes.site[sb[k]] & kBaseBits) != 0 ? 1 : 0;
    }
}
#endif

} // namespace

std::int32_t Compare(std::string_view Seq1, std::string_view Seq2) {
    const std::size_t len = Seq1.size();
    // Only the first `len` characters of Seq2 face the probe; with a short
    // site the first len - n probe bases face nothing and stay unpaired.
    const std::size_t n = std::min(len, Seq2.size());
    const auto *probe = reinterpret_cast<const unsigned char *>(Seq1.data()) + (len - n);
    // Probe base j (of the faced part) meets site[-1 - j].
    const auto *site = reinterpret_cast<const unsigned char *>(Seq2.data()) + n;
    std::size_t match = 0;
    unsigned seen = 0;
    std::size_t j = 0;
#if defined(__SSE2__)
    for (; j + 16 <= n; j += 16) {
        const __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i *>(probe + j));
        const __m128i s =
            Reverse16(_mm_loadu_si128(reinterpret_cast<const __m128i *>(site - 16 - j)));
        PairBlock(p, s, match, seen);
    }
    // The rest in one block that overlaps the last one, its lanes already
    // counted masked off: probes are mostly 17 to 31 bases long, and the
    // byte loop below would cost more than the blocks.
    if (j < n && n >= 16) {
        const std::size_t at = n - 16;
        const __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i *>(probe + at));
        const __m128i s =
            Reverse16(_mm_loadu_si128(reinterpret_cast<const __m128i *>(site - 16 - at)));
        PairBlock(p, s, match, seen, 0xFFFFu & ~((1u << (j - at)) - 1u));
        j = n;
    }
#endif
    for (; j < n; ++j) {
        const unsigned a = kCodes.probe[probe[j]];
        const unsigned b = kCodes.site[site[-1 - static_cast<std::ptrdiff_t>(j)]];
        match += (a & b & kBaseBits) != 0 ? 1 : 0;
        seen |= a | b;
    }
    // An "X" anywhere in either string, faced or not, makes every position a mismatch.
    if ((seen & kXBit) != 0 || Seq1.substr(0, len - n).find('X') != std::string_view::npos ||
        Seq2.substr(n).find('X') != std::string_view::npos)
        return static_cast<std::int32_t>(len);
    return static_cast<std::int32_t>(len - match);
}

ProbePartners::ProbePartners(std::string_view Probe) : probe_(Probe) {
    const std::size_t len = Probe.size();
    if (len > kMaxLength) {
        viaCompare_ = true;
        return;
    }
#if defined(__SSE2__)
    // Nearly every probe is upper-case A, C, G, T only: its partners are
    // worked out 16 at a time, and a letter without a partner sends the
    // probe the exact way below.
    if (len >= 16 && PlainPartners(Probe))
        return;
#endif
    ExactPartners(Probe);
}

#if defined(__SSE2__)
bool ProbePartners::PlainPartners(std::string_view Probe) {
    const std::size_t len = Probe.size();
    const auto *probe = reinterpret_cast<const unsigned char *>(Probe.data());
    // Site character k faces probe base len - 1 - k. A last block overlapping
    // the one before writes the same values again instead of reading past
    // the probe.
    const __m128i zero = _mm_setzero_si128();
    __m128i none = zero;
    const auto block = [&](std::size_t at) {
        const __m128i p =
            Reverse16(_mm_loadu_si128(reinterpret_cast<const __m128i *>(probe + len - 16 - at)));
        const auto to = [&p](char base, char partner) {
            return _mm_and_si128(_mm_cmpeq_epi8(p, _mm_set1_epi8(base)), _mm_set1_epi8(partner));
        };
        const __m128i q = _mm_or_si128(_mm_or_si128(to('A', 'T'), to('C', 'G')),
                                       _mm_or_si128(to('G', 'C'), to('T', 'A')));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(partner_ + at), q);
        none = _mm_or_si128(none, _mm_cmpeq_epi8(q, zero));
    };
    std::size_t k = 0;
    for (; k + 16 <= len; k += 16)
        block(k);
    if (k < len)
        block(len - 16);
    return _mm_movemask_epi8(none) == 0;
}
#endif

void ProbePartners::ExactPartners(std::string_view Probe) {
    const std::size_t len = Probe.size();
    // The partners below are single characters: a probe with a letter that
    // pairs with more than one base, or with a lower-case one, is counted by
    // Compare itself.
    for (std::size_t i = 0; i < len; ++i)
        if (ProbeBaseSet(Probe[i]) != TargetBaseSet(Probe[i])) {
            viaCompare_ = true;
            return;
        }
    const auto *probe = reinterpret_cast<const unsigned char *>(Probe.data());
    unsigned seen = 0;
    for (std::size_t k = 0; k < len; ++k) {
        const unsigned char base = probe[len - 1 - k];
        partner_[k] = kPartner.of[base];
        seen |= kCodes.probe[base];
    }
    x_ = (seen & kXBit) != 0;
}

std::int32_t ProbePartners::Counted(std::string_view Site) const {
    const std::size_t len = probe_.size();
    const std::size_t n = std::min(len, Site.size());
    const auto *site = reinterpret_cast<const unsigned char *>(Site.data());
    std::size_t match = 0;
    bool x = x_;
    std::size_t k = 0;
#if defined(__SSE2__)
    if (n >= 16) {
        // Pairs are summed per lane (a true compare is -1) and added up once
        // at the end; the "X" tests are gathered the same way.
        const __m128i zero = _mm_setzero_si128(), xs = _mm_set1_epi8('X');
        __m128i pairs = zero, xseen = zero;
        const auto block = [&](std::size_t at, __m128i lanes) {
            const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i *>(site + at));
            const __m128i q = _mm_loadu_si128(reinterpret_cast<const __m128i *>(partner_ + at));
            const __m128i pair = _mm_andnot_si128(_mm_cmpeq_epi8(q, zero), _mm_cmpeq_epi8(s, q));
            pairs = _mm_sub_epi8(pairs, _mm_and_si128(pair, lanes));
            xseen = _mm_or_si128(xseen, _mm_cmpeq_epi8(s, xs));
        };
        const __m128i all = _mm_set1_epi8(-1);
        // At most 4 blocks of 16 (kMaxLength): no lane passes 255.
        for (; k + 16 <= n; k += 16)
            block(k, all);
        // The rest in one block that overlaps the last one, its lanes
        // already counted masked off: the site may end where readable memory
        // ends, so no load reaches past it.
        if (k < n) {
            const std::size_t at = n - 16;
            const __m128i lane =
                _mm_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
            const __m128i fresh =
                _mm_cmpgt_epi8(lane, _mm_set1_epi8(static_cast<char>(k - at - 1)));
            block(at, fresh);
            k = n;
        }
        const __m128i sums = _mm_sad_epu8(pairs, zero);
        match = static_cast<std::size_t>(_mm_cvtsi128_si32(sums)) +
                static_cast<std::size_t>(_mm_cvtsi128_si32(_mm_srli_si128(sums, 8)));
        x = x || _mm_movemask_epi8(xseen) != 0;
    }
#endif
    for (; k < n; ++k) {
        match += partner_[k] != 0 && site[k] == partner_[k] ? 1 : 0;
        x = x || site[k] == 'X';
    }
    if (x || Site.substr(n).find('X') != std::string_view::npos)
        return static_cast<std::int32_t>(len);
    return static_cast<std::int32_t>(len - match);
}

} // namespace quintrel
