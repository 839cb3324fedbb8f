// Base-4 word codes, reductions of a word to a table slot, a small
// open-addressing word table with occurrence counts, and dinucleotide
// complexity measures of a sequence.
//
// Base codes: A = 0, C = 1, G = 2, T = 3 (upper case only), first character
// most significant. Integer results are signed 32-bit and wrap on overflow
// exactly as 32-bit two's complement arithmetic does (computed unsigned, then
// converted), so long words give well-defined, if truncated, codes.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace quintrel {
namespace hash {

// One slot of the word table: the stored word (empty = free slot) and its
// number of occurrences.
struct TRecData {
    std::string SubSec;
    std::int32_t Freq = 0;
};

// Capacity of the word table; routines use its first N slots.
constexpr std::int32_t kHashArraySize = 121;
using THashArray = std::array<TRecData, kHashArraySize>;

// The word read as a base-4 number. A character other than A, C, G, T takes
// the code of the character to its right (0 for the last character). Exact
// and distinct for words of up to 15 characters; from 16 on, only the last 16
// characters count and the value wraps.
std::int32_t PerfectHash(std::string_view Seq);

// Multiplicative hashing of the sum of base codes (others count -1), with
// the golden-ratio constant 0.618034 (Knuth, TAOCP vol. 3, 6.4):
// trunc(frac(Sum * 0.618034) * (N + 1)). Anagrams collide; a negative sum
// gives a value <= 0.
std::int32_t HashMult(std::string_view SubSeq, std::int32_t N);

// PerfectHash(SubSeq) mod N, the remainder taking the sign of the code.
// Throws UsageError when N is 0.
std::int32_t HashVariant(std::string_view SubSeq, std::int32_t N);

// PerfectHash(SubSeq) * N div 4^L (L = length), in 64-bit: the code scaled
// into 0 .. N - 1. Throws UsageError for words longer than 15 characters,
// where 4^L no longer fits in 32 bits.
std::int32_t HashVariant2(std::string_view SubSeq, std::int32_t N);

// Inserts RecData.SubSec into the first N slots by linear probing from
// HashVariant(word, N) (a negative start is taken modulo N). A word already
// present gets its count raised: Dup = true and Freq = the new count. A new
// word is stored with count 1 (Freq = 0). When every slot holds another word,
// Full = true and nothing is stored. Throws UsageError when N is outside
// 1 .. 121 or the word is empty (the empty word marks a free slot).
void HashInsert(THashArray &HashArray, const TRecData &RecData, std::int32_t N, bool &Dup,
                bool &Full, std::int32_t &Freq);

// Slot of SubSec among the first N slots, probing as HashInsert does; -1 when
// absent (the empty word is never present). Throws UsageError when N is
// outside 1 .. 121.
std::int32_t HashSearch(const THashArray &HashArray, std::string_view SubSec, std::int32_t N);

// Occurrence count (2) at the first window of RepSize characters that repeats
// an earlier one, or 0 when none repeats (also for RepSize < 1). The table
// holds 100 words; once full, further new windows are dropped.
std::int32_t SearchRepeats(std::string_view Sequence, std::int32_t RepSize);

// The three dinucleotide measures count the L - 1 overlapping dinucleotides,
// each by the PerfectHash of its two characters; a sequence of fewer than two
// characters gives 0.

// Number of distinct dinucleotide kinds other than AA, CC, GG, TT, divided by
// L - 1.
double SequenceEntropy(std::string_view Sequence);

// Shannon entropy of the dinucleotide distribution, |sum p log p|, in bits
// (log2) with InBits, else in decimal digits (log10).
double ShanonEntropy(std::string_view Sequence, bool InBits);

// As ShanonEntropy with AA, CC, GG, TT weighted 0 in the numerator (they still
// count in L - 1).
double ShanonEntropyWeighted(std::string_view Sequence, bool InBits);

} // namespace hash

// The word code is the index of the engine's lookup table; make it reachable
// without the unit prefix.
using hash::PerfectHash;

} // namespace quintrel
