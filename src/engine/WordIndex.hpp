// Word lookup table: every word of the current word size of one target,
// coded base 4, heads a chain of the 1-based positions where it occurs.
#pragma once

#include "engine/SiteLists.hpp"

#include <cstdint>
#include <ostream>
#include <string_view>
#include <vector>

namespace quintrel {
namespace lookup {

// A word of at most 10 bases, the key of Insert.
using Tstr10 = std::string_view;

// One chain element. Elements live in the table's contiguous pool, so `Next`
// is a pool index (-1 ends the chain) rather than a pointer: indexing a 5 Mb
// genome then costs two allocations, not one per position.
struct TCell {
    std::uint32_t Position = 0;
    std::int32_t Next = -1;
};

// Chain heads: head i is the pool index of the first element of word i, -1
// when the chain is empty. At most 4^10 heads.
using THashArray = std::vector<std::int32_t>;
inline constexpr std::int32_t MaxChains = 1048576;

class TLookupTable {
public:
    using TStatus = linked::TStatus;

    explicit TLookupTable(std::int32_t NumChains);

    // Position pushed at the front of the chain of `Seq`'s base-4 code (the
    // first 10 characters count); UsageError for a code beyond the table.
    void Insert(Tstr10 Seq, std::uint32_t Position);
    // Same, with the word already coded: 0 <= Index < NumChains.
    void InsertAt(std::int32_t Index, std::uint32_t Position);
    // Equivalent to InsertAt(Codes[i], i + 1) for i from the last entry down
    // to the first, skipping negative codes; each chain then reads back in
    // increasing position order. Elements of one chain are laid out side by
    // side so that a walk reads memory in order.
    void InsertDescending(const std::vector<std::int32_t> &Codes);

    std::int32_t Count(std::int32_t Index);
    void First(std::int32_t Index);
    std::uint32_t GetPosition(std::int32_t Index);
    void Next(std::int32_t Index);
    TStatus Status() const { return FStatus; }

    // "Hash = i: " and the chain's positions, front first, each with ", ".
    void ShowAllData(std::ostream &Out) const;

    std::int32_t NumChains() const { return FNumChains; }
    std::int32_t HashValue() const { return FHashValue; }

    // Direct access for the search's inner loop: the head of chain `Index`
    // and the pool the Next indexes point into.
    std::int32_t Head(std::int32_t Index) const { return FHashArray[Index]; }
    // Number of elements of chain `Index`, kept as the chains grow.
    std::int32_t ChainLength(std::int32_t Index) const { return FLengths[Index]; }
    const std::vector<TCell> &Pool() const { return FPool; }

private:
    bool Inside(std::int32_t Index) const { return Index >= 0 && Index < FNumChains; }

    THashArray FHashArray;
    std::vector<std::int32_t> FLengths;
    std::vector<TCell> FPool;
    std::int32_t FHashValue = 0;
    std::int32_t FNumChains = 0;
    std::int32_t FCell = -1;     // scratch cursor of Count
    std::int32_t FTempCell = -1; // cursor of First/GetPosition/Next
    TStatus FStatus = TStatus::OnFirst;
};

} // namespace lookup

using lookup::TLookupTable;

} // namespace quintrel
