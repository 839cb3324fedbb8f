// Vote tables: count how often a position (a candidate start of a probe) is
// hit and whether it was already handed on. THashTablaclass is the one the
// search uses; TAutoArray keeps the positions sorted for callers that want
// them in order.
#pragma once

#include <cstdint>
#include <vector>

namespace quintrel {
namespace taarray {

struct TElement {
    std::int32_t Position = 0;
    std::int32_t Frequency = 0;
    bool Pushed = false;
};
using TFAutoarray = std::vector<TElement>;

// Positions kept sorted, each once, with their hit counts. The capacity grows
// by a quarter when the count reaches it, so start with at least 4.
class TAutoArray {
public:
    explicit TAutoArray(std::int32_t InitialSize);

    void AASetCapacity(std::int32_t ACapacity);
    TElement GetItem(std::int32_t AIndex) const;
    void SetItem(std::int32_t AIndex, const TElement &Element);
    void AAPush(std::int32_t AIndex, bool AValue);
    // Index of `Position`, or where it would have to go to keep the order.
    std::int32_t AASearch(std::int32_t Position) const;
    // One more hit for `Position`; returns its index.
    std::int32_t Insert(std::int32_t Position);

    std::int32_t Capacity() const { return FCapacity; }
    std::int32_t Count() const { return FCount; }

private:
    TFAutoarray FAutoArray;
    std::int32_t FCapacity = 0;
    std::int32_t FCount = 0;
};

struct TCell {
    std::int32_t Position = 0;
    std::int32_t Frequency = 0;
    bool Pushed = false;
};
// Address of one cell: bucket, then index inside the bucket; (-1, -1) = none.
struct ThtSite {
    std::int32_t FirstPos = -1;
    std::int32_t SecondPos = -1;
    bool operator==(const ThtSite &) const = default;
};

// Positions hashed by `Position mod Size` into buckets that keep insertion
// order. All cells of all buckets share one pool and each bucket is a chain
// of pool indexes, so a table costs a handful of allocations however many
// positions it counts, and Reset reuses them for the next probe.
class THashTablaclass {
public:
    explicit THashTablaclass(std::int32_t HTSize);

    // Empty the table and give it `HTSize` buckets (at least one), keeping the storage.
    void Reset(std::int32_t HTSize);

    std::int32_t HashKey(std::int32_t Position) const { return Position % FSize; }
    ThtSite Insert(std::int32_t Position);
    ThtSite GetItem(std::int32_t Position) const;
    TCell GetSpecificItem(std::int32_t FirstPos, std::int32_t SecondPos) const;
    void HTPush(std::int32_t FirstPos, std::int32_t SecondPos, bool HTValue);
    void CalcularCobertura();

    std::int32_t Size() const { return FSize; }
    std::int32_t Cobertura() const { return FCobertura; }

    // The search's vote: one more hit for `Position`; returns the cell, whose
    // Pushed flag the caller may set. Same effect as Insert.
    TCell &Vote(std::int32_t Position);

private:
    struct TPoolCell {
        TCell Cell;
        std::int32_t Next; // pool index of the next cell of the bucket, -1 at the end
    };
    struct TBucket {
        std::int32_t Head = -1;
        std::int32_t Tail = -1;
        std::int32_t Length = 0;
    };
    std::int32_t CellIndex(std::int32_t FirstPos, std::int32_t SecondPos) const;

    std::vector<TBucket> FHashTable;
    std::vector<TPoolCell> FPool;
    std::vector<std::int32_t> FTouched; // buckets that hold a cell
    std::int32_t FSize = 0;
    std::int32_t FCobertura = 0;
};

// The search's vote counter for one probe in one target, built for speed: it
// logs every vote (start, strand) in the order cast and counts them all at
// once by sorting the log, which touches memory in order instead of probing a
// table per vote. Collect yields the same starts, in the same order, as a
// THashTablaclass per strand would when each start is reported the moment its
// count reaches the threshold.
class TSortedVotes {
public:
    void Reset();
    // Strand index: 0 direct, 1 complementary.
    void Add(std::int32_t Start, int StrandIndex) {
        FVotes[StrandIndex].push_back(
            static_cast<std::uint64_t>(static_cast<std::uint32_t>(Start)) << 32 | FSeq++);
    }
    // Every (start, strand) with at least HitCutoff votes, in the order in
    // which its HitCutoff-th vote was cast.
    template <typename Sink> void Collect(std::int32_t HitCutoff, Sink sink) {
        CollectOrdered(HitCutoff);
        for (const TReached &r : FReached)
            sink(r.Start, r.StrandIndex);
    }

private:
    struct TReached {
        std::uint32_t Seq;
        std::int32_t Start;
        int StrandIndex;
    };
    void CollectOrdered(std::int32_t HitCutoff);
    void SortByStart(std::vector<std::uint64_t> &Votes);

    std::vector<std::uint64_t> FVotes[2]; // start in the high half, vote number in the low
    std::vector<std::uint64_t> FScratch;
    std::vector<std::uint32_t> FCounts;
    std::vector<TReached> FReached;
    std::vector<TReached> FSorted;
    std::vector<std::int32_t> FOrder;
    std::uint32_t FSeq = 0;
};

} // namespace taarray

using taarray::TAutoArray;
using taarray::THashTablaclass;
using taarray::ThtSite;
using taarray::TSortedVotes;

} // namespace quintrel
