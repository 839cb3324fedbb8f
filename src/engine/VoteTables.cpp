// Vote tables that count the word hits of each candidate start of a probe.
#include "engine/VoteTables.hpp"

#include <algorithm>
#include <cmath>

namespace quintrel {
namespace taarray {

TAutoArray::TAutoArray(std::int32_t InitialSize) {
    AASetCapacity(InitialSize);
    FCount = 0;
}

void TAutoArray::AASetCapacity(std::int32_t ACapacity) {
    FAutoArray.resize(static_cast<std::size_t>(ACapacity < 0 ? 0 : ACapacity));
    FCapacity = ACapacity;
    if (FCount > FCapacity)
        FCount = FCapacity < 0 ? 0 : FCapacity;
}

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

std::int32_t TAutoArray::Insert(std::int32_t Position) {
    const std::int32_t index = AASearch(Position);
    if (index < FCount && FAutoArray[index].Position == Position) {
        ++FAutoArray[index].Frequency;
        return index;
    }
    ++FCount;
    // A quarter of a capacity below 4 is nothing: never let the capacity
    // fall under the count, which AASetCapacity would cut down to it.
    if (FCount >= FCapacity)
        AASetCapacity(std::max(FCapacity + FCapacity / 4, FCount));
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

TCell &THashTablaclass::Vote(std::int32_t Position) {
    TBucket &bucket = FHashTable[Bucket(Position)];
    for (std::int32_t p = bucket.Head; p != -1; p = FPool[p].Next)
        if (FPool[p].Cell.Position == Position) {
            ++FPool[p].Cell.Frequency;
            return FPool[p].Cell;
        }
    const auto cell = static_cast<std::int32_t>(FPool.size());
    FPool.push_back(TPoolCell{TCell{Position, 1, false}, -1});
    if (bucket.Head == -1) {
        bucket.Head = cell;
        FTouched.push_back(Bucket(Position));
    } else
        FPool[bucket.Tail].Next = cell;
    bucket.Tail = cell;
    ++bucket.Length;
    return FPool[cell].Cell;
}

ThtSite THashTablaclass::Insert(std::int32_t Position) {
    const std::int32_t key = Bucket(Position);
    const TBucket &bucket = FHashTable[key];
    std::int32_t index = 0;
    for (std::int32_t p = bucket.Head; p != -1; p = FPool[p].Next, ++index)
        if (FPool[p].Cell.Position == Position)
            break;
    Vote(Position);
    return ThtSite{key, index};
}

ThtSite THashTablaclass::GetItem(std::int32_t Position) const {
    const std::int32_t key = Bucket(Position);
    std::int32_t index = 0;
    for (std::int32_t p = FHashTable[key].Head; p != -1; p = FPool[p].Next, ++index)
        if (FPool[p].Cell.Position == Position)
            return ThtSite{key, index};
    return ThtSite{};
}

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

void THashTablaclass::CalcularCobertura() {
    FCobertura = static_cast<std::int32_t>(FTouched.size());
}

void TVoteTable::Reset(std::size_t MaxVotes) {
    // At most half full, so that a probe sequence stays short.
    std::size_t size = 1024;
    int bits = 10;
    while (size < 2 * MaxVotes) {
        size <<= 1;
        ++bits;
    }
    if (size > FSlots.size() || ++FRound > kRoundMask) {
        FSlots.assign(std::max(size, FSlots.size()), 0);
        FRound = 1; // round 0 marks a never used slot
    }
    // Use the first `size` slots only: a small probe keeps its votes close.
    FMask = size - 1;
    FShift = 64 - bits;
}

} // namespace taarray
} // namespace quintrel
