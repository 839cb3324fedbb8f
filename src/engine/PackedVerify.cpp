// Two-bit packing of bases and the XOR-popcount mismatch count.
#include "engine/PackedVerify.hpp"

#include "sequence/BaseCode.hpp"

namespace quintrel {

namespace {
constexpr std::uint64_t kLowBits = 0x5555555555555555ULL; // bit 0 of every base

// Bases flagged in a word that holds at most one bit per base (bit 0 of
// each): a sum by fields, since the build does not assume the popcnt instruction.
std::int32_t FlaggedBases(std::uint64_t x) {
    x = (x & 0x3333333333333333ULL) + ((x >> 2) & 0x3333333333333333ULL);
    x = (x + (x >> 4)) & 0x0F0F0F0F0F0F0F0FULL;
    return static_cast<std::int32_t>((x * 0x0101010101010101ULL) >> 56);
}

// Bits of the first `bases` bases of a window (at most 32).
std::uint64_t FirstBases(std::size_t bases) {
    return bases >= 32 ? ~std::uint64_t{0} : (std::uint64_t{1} << (2 * bases)) - 1;
}
} // namespace

TPackedBases::TPackedBases(std::string_view Sequence)
    : FWords(2 * (Sequence.size() / 32 + 2), 0), FSize(Sequence.size()) {
    for (std::size_t i = 0; i < Sequence.size(); ++i) {
        const int code = BaseCode(Sequence[i]);
        const unsigned shift = static_cast<unsigned>(i & 31) * 2;
        if (code >= 0)
            FWords[2 * (i >> 5)] |= static_cast<std::uint64_t>(code) << shift;
        else
            FWords[2 * (i >> 5) + 1] |= std::uint64_t{1} << shift;
    }
    // Past the end nothing pairs.
    const std::size_t end = Sequence.size();
    FWords[2 * (end >> 5) + 1] |= kLowBits & ~FirstBases(end & 31);
    for (std::size_t w = (end >> 5) + 1; 2 * w < FWords.size(); ++w)
        FWords[2 * w + 1] = kLowBits;
}

TPackedPattern PackPattern(std::string_view Pattern) {
    TPackedPattern packed;
    packed.Length = static_cast<std::int32_t>(Pattern.size());
    packed.Words.assign((Pattern.size() + 31) / 32, 0);
    for (std::size_t i = 0; i < Pattern.size(); ++i) {
        const int code = BaseCode(Pattern[i]);
        if (code > 0)
            packed.Words[i >> 5] |= static_cast<std::uint64_t>(code) << ((i & 31) * 2);
    }
    return packed;
}

std::int32_t PackedMismatches(const TPackedBases &Target, std::size_t At,
                              const TPackedPattern &Pattern, std::int32_t Max) {
    std::int32_t count = 0;
    const auto length = static_cast<std::size_t>(Pattern.Length);
    for (std::size_t done = 0, w = 0; done < length; done += 32, ++w) {
        const std::uint64_t x = Target.Bases(At + done) ^ Pattern.Words[w];
        const std::uint64_t differ = (x | (x >> 1) | Target.NonBases(At + done)) & kLowBits;
        count += FlaggedBases(differ & FirstBases(length - done));
        if (count > Max)
            break;
    }
    return count;
}

} // namespace quintrel
