// Target and probe bases packed two bits each, and the mismatch count of a
// probe against a target window by XOR and popcount, 32 bases at a time.
//
// Encoding: A = 0, C = 1, G = 2, T = 3 (BaseCode); base i of a sequence sits
// at bits 2(i mod 32) and 2(i mod 32) + 1 of word i / 32, so that a window
// read from any start has its first base in the lowest two bits. Characters
// other than upper-case A, C, G, T are packed as 0 and flagged in a second
// array of the same layout (bit 2(i mod 32) set), so that they mismatch every
// probe base, as they do in the base-by-base count.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace quintrel {

class TPackedBases {
public:
    TPackedBases() = default;
    explicit TPackedBases(std::string_view Sequence);

    std::size_t Size() const { return FSize; }
    // The 32 bases from At on; past the end they read as A and non-bases.
    std::uint64_t Bases(std::size_t At) const { return Window(At, 0); }
    // Bit 2i set when base At + i is not A, C, G or T (or lies past the end).
    std::uint64_t NonBases(std::size_t At) const { return Window(At, 1); }
    // Asks for the memory of the window from At, ahead of reading it.
    void Prefetch(std::size_t At) const { __builtin_prefetch(FWords.data() + 2 * (At >> 5)); }
    std::size_t Bytes() const { return FWords.capacity() * 8; }

private:
    // Which: 0 the bases, 1 the non-base flags.
    std::uint64_t Window(std::size_t At, std::size_t Which) const {
        const std::size_t word = 2 * (At >> 5) + Which;
        const unsigned shift = static_cast<unsigned>(At & 31) * 2;
        std::uint64_t bits = FWords[word] >> shift;
        if (shift != 0)
            bits |= FWords[word + 2] << (64 - shift);
        return bits;
    }

    // Per 32 bases, the bases' word then the flags' word, so that one window
    // reads one or two neighbouring cache lines; two padding blocks past the
    // last base, flagged.
    std::vector<std::uint64_t> FWords;
    std::size_t FSize = 0;
};

// A probe (or its reverse complement) of A, C, G, T only, in the same packing.
struct TPackedPattern {
    std::int32_t Length = 0;
    std::vector<std::uint64_t> Words;
};
// Characters other than A, C, G, T are packed as A: the caller keeps such
// probes out.
TPackedPattern PackPattern(std::string_view Pattern);

// Mismatches of Pattern against the target bases from At on (0-based), the
// window lying inside the target: the count of positions whose target base is
// not the pattern's. Counting stops once it passes Max, returning more than Max.
std::int32_t PackedMismatches(const TPackedBases &Target, std::size_t At,
                              const TPackedPattern &Pattern, std::int32_t Max);

} // namespace quintrel
