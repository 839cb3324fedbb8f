// Word indexes of one target: the lookup table, where every word of the
// current word size, coded base 4, heads a chain of the 1-based positions
// where it occurs, and the run's read-only index of the same positions.
#pragma once

#include "engine/SiteLists.hpp"

#include <algorithm>
#include <cstdint>
#include <ostream>
#include <span>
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

// The run's word index of one target: the 1-based starts of every word of
// one size made of A, C, G, T only, grouped by word code, each group in
// increasing position. Built once per target and word size, then only read,
// so that any number of threads may search it at once.
//
// Words are found through offsets by the leading bits of their code: all of
// them (an offset per code) on a target with about as many words as codes,
// as many as the target has words on a shorter one, whose words are then
// kept sorted by code; so indexing a 1,500-base target costs in proportion
// to its 1,500 bases rather than to the 4^9 codes. Build reuses the storage.
class TWordIndex {
public:
    // UsageError for a word size outside 1..15.
    void Build(std::string_view Sequence, std::int32_t WordSize);

    std::int32_t WordSize() const { return FWordSize; }
    // Starts of the word with base-4 code `Code`, in increasing order; empty
    // for a code no word has (negative codes included).
    std::span<const std::uint32_t> Positions(std::int32_t Code) const {
        if (Code < 0 || (static_cast<std::uint32_t>(Code) >> FShift) + 1 >= FOffsets.size())
            return {};
        const std::size_t bucket = static_cast<std::uint32_t>(Code) >> FShift;
        std::size_t from = FOffsets[bucket];
        std::size_t to = FOffsets[bucket + 1];
        if (FShift > 0) { // a bucket holds a few codes, in increasing order
            const auto first = FCodes.begin() + static_cast<std::ptrdiff_t>(from);
            const auto last = FCodes.begin() + static_cast<std::ptrdiff_t>(to);
            const auto [lo, hi] = std::equal_range(first, last, static_cast<std::uint32_t>(Code));
            from = static_cast<std::size_t>(lo - FCodes.begin());
            to = static_cast<std::size_t>(hi - FCodes.begin());
        }
        return {FPositions.data() + from, to - from};
    }
    // Words indexed.
    std::size_t Size() const { return FPositions.size(); }
    // Bytes held, for the memory bound of a run.
    std::size_t Bytes() const {
        return FPositions.capacity() * 4 + FCodes.capacity() * 4 + FOffsets.capacity() * 4 +
               FScratch.capacity() * 8;
    }

private:
    // The index with one offset per code, from a counting sort.
    void BuildByCode(std::string_view Sequence, std::size_t W, std::uint32_t Mask);

    std::int32_t FWordSize = 0;
    int FShift = 0;                        // code bits below the bucket number
    std::vector<std::uint32_t> FPositions; // by code, each code in increasing position
    std::vector<std::uint32_t> FCodes;     // short targets: the code of each position
    std::vector<std::uint32_t> FOffsets;   // bucket b is [FOffsets[b], FOffsets[b + 1])
    std::vector<std::uint64_t> FScratch;   // short targets: (code, position) pairs to sort
};

} // namespace lookup

using lookup::TLookupTable;
using lookup::TWordIndex;

} // namespace quintrel
