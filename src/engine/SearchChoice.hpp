// The choice between the two searches of a group of probes in one target
// record: word votes (SeedSearch) or part seeds (PartSearch). Both find the
// same sites in the same order; they differ in cost.
//
// Votes cost about one count per occurrence of each of a probe's L - w + 1
// words, about 2 (L - w + 1) N / 4^w per probe on a record of N bases. Part
// seeds cost an index per spaced-word shape, N + 4^(2h) for each of the m + 1
// shapes, then one packed comparison per occurrence of each of a probe's
// C(m + 2, 2) spaced words on each strand, about (m + 2)(m + 1) N / 4^(2h).
// The search takes the cheaper estimate, and the part seeds only when their
// indexes, with what building them holds for a while, fit kPartIndexBytes.
#pragma once

#include "engine/PartSeeds.hpp"

#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

namespace quintrel {

enum class TSearchPath : std::uint8_t { automatic, votes, parts };

// Bytes the part seeds' indexes of one group and record may take.
inline constexpr std::size_t kPartIndexBytes = std::size_t{384} << 20;

// What the choice knows of a group of probes of one vote word size.
struct TGroupProfile {
    std::int32_t WordSize = 0;
    std::int32_t Mismatches = 0;
    bool BothStrands = true;
    // Every probe may be searched by parts: A, C, G, T only, at least
    // m + 2 bases, and only sites within m mismatches asked for.
    bool PartsPossible = false;
    std::map<std::int32_t, std::size_t> Lengths; // probes of each length

    void Add(std::int32_t Length) { ++Lengths[Length]; }
    // The spaced-word shapes of every member on a record of Length bases.
    std::vector<TSeedShape> Shapes(std::size_t Length) const;
};

// Whether the group is searched by parts in a record of Length bases, its
// indexes built by up to Threads threads.
bool SearchByParts(const TGroupProfile &Group, std::size_t Length, TSearchPath Path,
                   std::size_t Threads);

} // namespace quintrel
