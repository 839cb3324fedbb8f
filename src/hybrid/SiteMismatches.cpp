// The probe/site mismatch count, in one pass with 16-byte SSE2 blocks where
// the machine has them.
#include "hybrid/SiteMismatches.hpp"

#include <algorithm>
#include <cstddef>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace quintrel {

namespace {

// One bit per base, chosen so that a probe base and a site base pair exactly
// when their codes share a bit: probe A,C,G,T = 1,2,4,8; site T,G,C,A =
// 1,2,4,8. "X" carries its own bit in both tables; every other character is 0.
constexpr unsigned kXBit = 16;
constexpr unsigned kBaseBits = 15;
struct PairCodes {
    unsigned char probe[256]{};
    unsigned char site[256]{};
    constexpr PairCodes() {
        probe['A'] = 1, probe['C'] = 2, probe['G'] = 4, probe['T'] = 8, probe['X'] = kXBit;
        site['T'] = 1, site['G'] = 2, site['C'] = 4, site['A'] = 8, site['X'] = kXBit;
    }
};
constexpr PairCodes kCodes;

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
// reversed): adds the Watson-Crick pairs to `match`, notes any "X" in `seen`.
inline void PairBlock(__m128i p, __m128i s, std::size_t &match, unsigned &seen) {
    const __m128i a = _mm_set1_epi8('A'), c = _mm_set1_epi8('C'), g = _mm_set1_epi8('G'),
                  t = _mm_set1_epi8('T'), x = _mm_set1_epi8('X');
    const __m128i at = _mm_or_si128(_mm_and_si128(_mm_cmpeq_epi8(p, a), _mm_cmpeq_epi8(s, t)),
                                    _mm_and_si128(_mm_cmpeq_epi8(p, t), _mm_cmpeq_epi8(s, a)));
    const __m128i gc = _mm_or_si128(_mm_and_si128(_mm_cmpeq_epi8(p, g), _mm_cmpeq_epi8(s, c)),
                                    _mm_and_si128(_mm_cmpeq_epi8(p, c), _mm_cmpeq_epi8(s, g)));
    match += Count16(static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(at, gc))));
    if (_mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(p, x), _mm_cmpeq_epi8(s, x))) != 0)
        seen |= kXBit;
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

} // namespace quintrel
