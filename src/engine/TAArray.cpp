/*
 * Three containers that count votes per target position. TAutoArray keeps elements in a vector
 * sorted by Position, finding a slot by binary search and shifting the tail to insert.
 * THashTablaclass chains cells by hash key through one shared pool and remembers which buckets it
 * used, so a same-size Reset empties only those. TSortedVotes holds each strand's votes as 64-bit
 * words with the start in the high half and the vote number in the low half. It radix-sorts them
 * by start and keeps the starts that reach a vote threshold, ordered by the vote that reached it.
 */
#include "engine/TAArray.hpp"

#include <algorithm>
#include <cmath>

namespace quintrel {
namespace taarray {

// AASetCapacity trims the count to the capacity, so the count is set to zero only afterwards.
TAutoArray::TAutoArray(std::int32_t InitialSize) {
    AASetCapacity(InitialSize);
    FCount = 0;
}

// Storage is never sized below zero, and the count is cut back when the capacity shrinks below it.
void TAutoArray::AASetCapacity(std::int32_t ACapacity) {
    FAutoArray.resize(static_cast<std::size_t>(ACapacity < 0 ? 0 : ACapacity));
    FCapacity = ACapacity;
    if (FCount > FCapacity)
        FCount = FCapacity < 0 ? 0 : FCapacity;
}

// Indices at or past the count, even those within capacity, give a default element.
TElement TAutoArray::GetItem(std::int32_t AIndex) const {
    if (AIndex < 0 || AIndex >= FCount)
        return TElement{};
    return FAutoArray[AIndex];
}

void TAutoArray::SetItem(std::int32_t AIndex, const TElement &Element) {
    if (AIndex >= 0 && AIndex < FCount)
        FAutoArray[AIndex] = Element;
}

void TAutoArray::AAPush(std::int32_t AIndex, bool AValue) {
    if (AIndex >= 0 && AIndex < FCount)
        FAutoArray[AIndex].Pushed = AValue;
}

// Gives the index of Position when present, otherwise the slot that keeps positions ascending.
// With positions 3, 7, 9 and a search for 8: middle 1 holds 7 so lo becomes 2, middle 2 holds 9 so
// hi becomes 1, and 2 is returned; a search for 10 returns 3 at once.
std::int32_t TAutoArray::AASearch(std::int32_t Position) const {
    if (FCount == 0 || FAutoArray[FCount - 1].Position < Position)
        return FCount;
    if (FAutoArray[0].Position >= Position)
        return 0;
    if (FAutoArray[FCount - 1].Position == Position)
        return FCount - 1;
    std::int32_t lo = 0;
    std::int32_t hi = FCount - 1;
    while (lo <= hi) {
        // Halves round to the even neighbour.
        const auto middle = static_cast<std::int32_t>(std::nearbyint((lo + hi) * 0.5));
        const std::int32_t here = FAutoArray[middle].Position;
        if (here == Position)
            return middle;
        if (Position < here)
            hi = middle - 1;
        else
            lo = middle + 1;
    }
    return lo;
}

// A duplicate position only raises its Frequency; a new one gets Frequency 1. Either way the
// returned index is where the element now sits.
std::int32_t TAutoArray::Insert(std::int32_t Position) {
    const std::int32_t index = AASearch(Position);
    if (index < FCount && FAutoArray[index].Position == Position) {
        ++FAutoArray[index].Frequency;
        return index;
    }
    ++FCount;
    // Grows by a quarter: a capacity of 8 becomes 10 when the eighth element arrives.
    if (FCount >= FCapacity)
        AASetCapacity(FCapacity + FCapacity / 4);
    // A capacity below 4 does not grow; keep the array big enough anyway.
    if (static_cast<std::size_t>(FCount) > FAutoArray.size())
        FAutoArray.resize(static_cast<std::size_t>(FCount));
    for (std::int32_t i = FCount - 1; i > index; --i)
        FAutoArray[i] = FAutoArray[i - 1];
    FAutoArray[index] = TElement{Position, 1, false};
    return index;
}

THashTablaclass::THashTablaclass(std::int32_t HTSize) {
    Reset(HTSize);
}

void THashTablaclass::Reset(std::int32_t HTSize) {
    if (HTSize < 1)
        HTSize = 1; // every position needs a bucket to hash to
    if (HTSize == FSize) {
        // Same size: only the buckets that were used need emptying.
        for (std::int32_t key : FTouched)
            FHashTable[key] = TBucket{};
    } else {
        FHashTable.assign(static_cast<std::size_t>(HTSize), TBucket{});
    }
    FTouched.clear();
    FPool.clear();
    FSize = HTSize;
    FCobertura = 0;
}

// Returns the cell after counting the vote: a known position gains one, and a new one is appended
// with 1 at the pool's end and its bucket's tail. The reference points into FPool, and a later
// Vote can reallocate the pool, so it must not be kept across calls.
TCell &THashTablaclass::Vote(std::int32_t Position) {
    TBucket &bucket = FHashTable[HashKey(Position)];
    for (std::int32_t p = bucket.Head; p != -1; p = FPool[p].Next)
        if (FPool[p].Cell.Position == Position) {
            ++FPool[p].Cell.Frequency;
            return FPool[p].Cell;
        }
    const auto cell = static_cast<std::int32_t>(FPool.size());
    FPool.push_back(TPoolCell{TCell{Position, 1, false}, -1});
    if (bucket.Head == -1) {
        bucket.Head = cell;
        FTouched.push_back(HashKey(Position));
    } else
        FPool[bucket.Tail].Next = cell;
    bucket.Tail = cell;
    ++bucket.Length;
    return FPool[cell].Cell;
}

// The index is counted before voting: for a new position it equals the chain length, which is
// where Vote appends the cell.
ThtSite THashTablaclass::Insert(std::int32_t Position) {
    const std::int32_t key = HashKey(Position);
    const TBucket &bucket = FHashTable[key];
    std::int32_t index = 0;
    for (std::int32_t p = bucket.Head; p != -1; p = FPool[p].Next, ++index)
        if (FPool[p].Cell.Position == Position)
            break;
    Vote(Position);
    return ThtSite{key, index};
}

// A position not in the table gives a default ThtSite.
ThtSite THashTablaclass::GetItem(std::int32_t Position) const {
    const std::int32_t key = HashKey(Position);
    std::int32_t index = 0;
    for (std::int32_t p = FHashTable[key].Head; p != -1; p = FPool[p].Next, ++index)
        if (FPool[p].Cell.Position == Position)
            return ThtSite{key, index};
    return ThtSite{};
}

// Walks SecondPos links from the head of bucket FirstPos; -1 when the bucket is out of range or
// its chain is shorter.
std::int32_t THashTablaclass::CellIndex(std::int32_t FirstPos, std::int32_t SecondPos) const {
    if (FirstPos < 0 || FirstPos >= FSize || SecondPos < 0)
        return -1;
    std::int32_t p = FHashTable[FirstPos].Head;
    for (std::int32_t i = 0; p != -1 && i < SecondPos; ++i)
        p = FPool[p].Next;
    return p;
}

TCell THashTablaclass::GetSpecificItem(std::int32_t FirstPos, std::int32_t SecondPos) const {
    const std::int32_t p = CellIndex(FirstPos, SecondPos);
    return p == -1 ? TCell{} : FPool[p].Cell;
}

void THashTablaclass::HTPush(std::int32_t FirstPos, std::int32_t SecondPos, bool HTValue) {
    const std::int32_t p = CellIndex(FirstPos, SecondPos);
    if (p != -1)
        FPool[p].Cell.Pushed = HTValue;
}

// FTouched gains a key only when a bucket gets its first cell, so this counts the non-empty
// buckets since the last Reset.
void THashTablaclass::CalcularCobertura() {
    FCobertura = static_cast<std::int32_t>(FTouched.size());
}

// Clearing keeps the vectors' storage for the next probe.
void TSortedVotes::Reset() {
    FVotes[0].clear();
    FVotes[1].clear();
    FSeq = 0;
}

void TSortedVotes::SortByStart(std::vector<std::uint64_t> &Votes) {
    // LSD radix sort on the start (the high half) in as few passes of at
    // most 12 bits as the largest start needs. Each pass is stable, so votes
    // on one start stay in the order cast.
    std::uint64_t largest = 0;
    for (std::uint64_t v : Votes)
        largest = v > largest ? v : largest;
    // bits is the number of significant bits of the largest start. For 5000 that is 13, giving 2
    // passes of 7 bits with mask 127, at shifts 32 and 39. When every start is 0 the votes are
    // already grouped and are left as they are.
    int bits = 0;
    while (bits < 32 && (largest >> (32 + bits)) != 0)
        ++bits;
    if (bits == 0)
        return;
    const int passes = (bits + 11) / 12;
    const int width = (bits + passes - 1) / passes;
    const std::uint64_t mask = (std::uint64_t{1} << width) - 1;
    FScratch.resize(Votes.size());
    FCounts.resize(std::size_t{1} << width);
    for (int pass = 0, shift = 32; pass < passes; ++pass, shift += width) {
        std::fill(FCounts.begin(), FCounts.end(), 0u);
        for (std::uint64_t v : Votes)
            ++FCounts[(v >> shift) & mask];
        std::uint32_t total = 0;
        // An exclusive prefix sum turns each digit's count into its first slot in the output.
        for (std::uint32_t &c : FCounts) {
            const std::uint32_t here = c;
            c = total;
            total += here;
        }
        for (std::uint64_t v : Votes)
            FScratch[FCounts[(v >> shift) & mask]++] = v;
        // The sorted pass ends in Votes, and FScratch keeps the old buffer for the next pass.
        Votes.swap(FScratch);
    }
}

// After sorting, votes on one start lie together in the order cast, so the vote that reaches the
// threshold is the need-th of its run. With votes numbered 3, 8 and 15 on start 40 and a cutoff of
// 2, start 40 is recorded with vote number 8. A cutoff below 1 counts as 1.
void TSortedVotes::CollectOrdered(std::int32_t HitCutoff) {
    FReached.clear();
    const std::size_t need = HitCutoff < 1 ? 1 : static_cast<std::size_t>(HitCutoff);
    for (int strand = 0; strand < 2; ++strand) {
        std::vector<std::uint64_t> &votes = FVotes[strand];
        SortByStart(votes);
        for (std::size_t i = 0; i < votes.size();) {
            const std::uint64_t start = votes[i] >> 32;
            std::size_t j = i + 1;
            while (j < votes.size() && votes[j] >> 32 == start)
                ++j;
            if (j - i >= need)
                FReached.push_back(TReached{static_cast<std::uint32_t>(votes[i + need - 1]),
                                            static_cast<std::int32_t>(start), strand});
            i = j;
        }
    }
    // Order by the vote that reached the threshold: vote numbers are unique
    // and below FSeq, so a slot per vote number sorts them in one pass.
    FOrder.assign(FSeq, -1);
    for (std::size_t k = 0; k < FReached.size(); ++k)
        FOrder[FReached[k].Seq] = static_cast<std::int32_t>(k);
    FSorted.clear();
    for (std::int32_t k : FOrder)
        if (k >= 0)
            FSorted.push_back(FReached[static_cast<std::size_t>(k)]);
    // The ordered list ends in FReached, and FSorted keeps the old storage.
    FReached.swap(FSorted);
}

} // namespace taarray
} // namespace quintrel
