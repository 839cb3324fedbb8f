// The plain words a seed word of a degenerate probe stands for. Every seed
// path of the search looks a probe word up through here, so that a word with
// IUPAC codes finds each target word it pairs with (PairingRule.hpp), once.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace quintrel {

// Longest word whose variants are coded: 15 letters keep a code below 2^30.
constexpr std::size_t kMaxSeedWordLength = 15;

// How many plain words Word stands for: the product of the sizes of its
// letters' base sets; 0 when a letter stands for no base.
std::uint64_t SeedVariantCount(std::string_view Word) noexcept;

// Appends to Codes the base-4 code (A = 0, C = 1, G = 2, T = 3, first letter
// most significant) of every plain word Word stands for, in increasing order;
// a plain upper-case word gives its own code. UsageError for a word longer
// than kMaxSeedWordLength or with a letter that stands for no base.
void AppendSeedVariants(std::string_view Word, std::vector<std::uint32_t> &Codes);

// The code of the reverse complement of the plain word of Length bases whose
// code is Code.
constexpr std::uint32_t ReverseComplementCode(std::uint32_t Code, std::size_t Length) noexcept {
    std::uint32_t out = 0;
    for (std::size_t i = 0; i < Length; ++i, Code >>= 2)
        out = (out << 2) | (3u - (Code & 3u));
    return out;
}

} // namespace quintrel
