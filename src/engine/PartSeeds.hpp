// Seeds of the part search: a probe of L bases is cut into m + 2 parts of
// s = L / (m + 2) bases (the last L mod (m + 2) bases lie in no part). A site
// with at most m mismatches leaves at least two parts without one, so every
// such site holds, exactly, the first `Half` bases of two of its parts: a
// spaced word of 2 Half bases whose halves start (j - i) s bases apart.
// Looking up the C(m + 2, 2) spaced words of a probe in a target indexed by
// the same shapes therefore finds every site; Half is kept small enough that
// the index of one shape stays within a few times the target's size.
#pragma once

#include "engine/PackedVerify.hpp"

#include <compare>
#include <cstdint>
#include <string_view>
#include <vector>

namespace quintrel {

// The parts of a probe length for m mismatches.
struct TPartLayout {
    std::int32_t Parts = 0;    // m + 2
    std::int32_t PartSize = 0; // s
    std::int32_t Half = 0;     // bases of a part a seed takes: s, at most the target's cap
};
// Parts == 0 when the probe cannot be cut into m + 2 parts of a base or more.
TPartLayout PartLayout(std::int32_t Length, std::int32_t Mismatches, std::int32_t HalfCap);

// The bases of each half of a seed a target of Length bases takes: the
// largest h (at most 6) with 4^(2h) <= 2 Length, at least 1. About one random
// spaced word in two then occurs by chance.
std::int32_t HalfCap(std::size_t Length);

// A spaced word: Half bases, a gap, Half bases, the halves' starts Distance apart.
struct TSeedShape {
    std::int32_t Half = 0;
    std::int32_t Distance = 0;
    auto operator<=>(const TSeedShape &) const = default;
};

// One spaced word of a probe: its code (first half in the low bits, each
// half packed as in TPackedBases), the probe offset of its first half and
// the two parts it was taken from.
struct TSeedWord {
    std::uint32_t Key = 0;
    TSeedShape Shape;
    std::int32_t Offset = 0;
    std::int32_t First = 0, Second = 0;
};

// The shapes of the seed words of a layout, parts 1 to m + 1 apart.
std::vector<TSeedShape> SeedShapes(const TPartLayout &Layout);

// The seed words of a packed probe (or of its reverse complement), part pair
// by part pair in increasing order.
std::vector<TSeedWord> SeedWords(const TPackedPattern &Pattern, const TPartLayout &Layout);

// The code of a spaced word from the bases of its two halves, as
// TPackedBases::Bases reads them.
inline std::uint32_t SeedKey(std::uint64_t First, std::uint64_t Second, std::int32_t Half) {
    const std::uint64_t mask = (std::uint64_t{1} << (2 * Half)) - 1;
    return static_cast<std::uint32_t>((First & mask) | (Second & mask) << (2 * Half));
}

} // namespace quintrel
