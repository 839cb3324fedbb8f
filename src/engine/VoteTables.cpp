// Vote tables that count the word hits of each candidate start of a probe.
#include "engine/VoteTables.hpp"

#include <algorithm>
#include <bit>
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

namespace {
// Drops a vector's storage when it holds far more than the work needs, so
// that one large probe or target does not keep its memory for the rest.
template <typename T> void Fit(std::vector<T> &v, std::size_t need) {
    if (v.capacity() > 4 * need && v.capacity() > (std::size_t{1} << 16))
        std::vector<T>().swap(v);
}
} // namespace

void TVoteTable::Reset(std::size_t MaxVotes) {
    // At most half full, so that a probe sequence stays short.
    std::size_t size = 1024;
    int bits = 10;
    while (size < 2 * MaxVotes) {
        size <<= 1;
        ++bits;
    }
    Fit(FSlots, size);
    if (size > FSlots.size() || ++FRound == 0) {
        FSlots.assign(std::max(size, FSlots.size()), TSlot{});
        FRound = 1;
    }
    // Use the first `size` slots only: a small probe keeps its votes close.
    FMask = size - 1;
    FShift = 64 - bits;
}

void TVoteTable::Begin(std::uint64_t Keys, std::size_t MaxVotes, std::int32_t HitCutoff) {
    FCutoff = static_cast<std::uint32_t>(HitCutoff < 1 ? 1 : HitCutoff);
    FReached.clear();
    // A counter per key costs 4 bytes a key and one pass to clear; the
    // votes kept in order cost 16 bytes a vote. The first wins when the
    // votes are a quarter of the keys or more.
    FDense = MaxVotes >= Keys / 4;
    if (FDense) {
        Fit(FCounts, Keys);
        FCounts.assign(Keys, 0);
        Fit(FCast, 0);
        Fit(FByPiece, 0);
        return;
    }
    const std::size_t pieces = static_cast<std::size_t>(Keys >> kPieceBits) + 1;
    Fit(FCast, MaxVotes);
    Fit(FByPiece, MaxVotes);
    FCast.clear();
    FCast.reserve(MaxVotes);
    FPieceSize.assign(pieces + 1, 0);
}

const std::vector<std::uint32_t> &TVoteTable::Finish() {
    if (FDense)
        return FReached;
    // Split the votes by piece, keeping cast order inside each piece.
    const std::size_t pieces = FPieceSize.size() - 1;
    std::uint32_t at = 0;
    for (std::size_t p = 0; p <= pieces; ++p) {
        const std::uint32_t n = FPieceSize[p];
        FPieceSize[p] = at;
        at += n;
    }
    FByPiece.resize(FCast.size());
    for (std::size_t t = 0; t < FCast.size(); ++t) {
        const std::uint32_t key = FCast[t];
        FByPiece[FPieceSize[key >> kPieceBits]++] = std::uint64_t{t} << 32 | key;
    }
    // Count piece by piece in a cache-sized array; a key reaches the
    // threshold at the cast time of its FCutoff-th vote. A bit per cast time
    // marks those votes; reading the bits in order gives the keys in reaching
    // order.
    FTimes.assign(FCast.size() / 64 + 1, 0);
    CountPieces();
    for (std::size_t w = 0; w < FTimes.size(); ++w)
        for (std::uint64_t bits = FTimes[w]; bits != 0; bits &= bits - 1)
            FReached.push_back(FCast[w * 64 + static_cast<std::size_t>(std::countr_zero(bits))]);
    return FReached;
}

void TVoteTable::CountPieces() {
    std::vector<std::uint32_t> &Counts = FCounts;
    const std::uint32_t mask = (std::uint32_t{1} << kPieceBits) - 1;
    Fit(Counts, std::size_t{mask} + 1);
    if (Counts.size() != std::size_t{mask} + 1)
        Counts.assign(std::size_t{mask} + 1, 0);
    const std::uint32_t cutoff = FCutoff;
    const std::size_t pieces = FPieceSize.size() - 1;
    std::size_t from = 0;
    for (std::size_t p = 0; p < pieces; ++p) {
        const std::size_t to = FPieceSize[p];
        for (std::size_t i = from; i < to; ++i) {
            const std::uint64_t e = FByPiece[i];
            if (++Counts[static_cast<std::uint32_t>(e) & mask] == cutoff) {
                const std::size_t t = e >> 32;
                FTimes[t / 64] |= std::uint64_t{1} << (t % 64);
            }
        }
        for (std::size_t i = from; i < to; ++i)
            Counts[static_cast<std::uint32_t>(FByPiece[i]) & mask] = 0;
        from = to;
    }
}

std::size_t TVoteTable::Bytes() const {
    return FSlots.capacity() * sizeof(TSlot) + FCounts.capacity() * 4 + FCast.capacity() * 4 +
           FPieceSize.capacity() * 4 + FByPiece.capacity() * 8 + FTimes.capacity() * 8 +
           FReached.capacity() * 4;
}

} // namespace taarray
} // namespace quintrel
