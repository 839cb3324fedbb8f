// Vote tables: count how often a position (a candidate start of a probe) is
// hit and whether it was already handed on. THashTablaclass is the one the
// search uses; TAutoArray keeps the positions sorted for callers that want
// them in order.
#pragma once

#include <algorithm>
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
    // The bucket of a position: HashKey, moved into 0..Size-1 when negative.
    std::int32_t Bucket(std::int32_t Position) const {
        const std::int32_t key = HashKey(Position);
        return key < 0 ? key + FSize : key;
    }

    std::vector<TBucket> FHashTable;
    std::vector<TPoolCell> FPool;
    std::vector<std::int32_t> FTouched; // buckets that hold a cell
    std::int32_t FSize = 0;
    std::int32_t FCobertura = 0;
};

// The search's vote counter for one probe in one target.
//
// The run counts with Begin / Add / Finish: a vote is a key (start * 2 +
// strand index: 0 direct, 1 complementary) and the keys that reach the
// threshold come back in the order they reached it. The storage is bounded
// by the possible keys, never by the number of votes alone: a probe that
// casts votes on a good share of the keys counts them in one array of a
// counter per key; any other probe keeps its votes in cast order, splits them
// by key range into pieces whose counters fit a cache and counts piece by
// piece, which reads memory in order instead of jumping through a table the
// size of the votes.
//
// Reset / Vote are the same count one vote at a time, in an open-addressing
// table sized from the number of votes a probe can cast, whose slots carry
// the number of the probe they were last used for, so that starting the
// next probe costs nothing. Counts are 32 bits wide, enough for any probe.
class TVoteTable {
public:
    // Empties the table for a probe that casts at most MaxVotes votes.
    void Reset(std::size_t MaxVotes);
    // One more vote for (Start, strand index: 0 direct, 1 complementary);
    // true exactly once per start and strand: when its count reaches HitCutoff.
    bool Vote(std::int32_t Start, int StrandIndex, std::int32_t HitCutoff) {
        const std::uint32_t key =
            static_cast<std::uint32_t>(Start) << 1 | static_cast<std::uint32_t>(StrandIndex);
        // Fibonacci hashing (Knuth, TAOCP vol. 3, 6.4) spreads neighbouring starts.
        std::size_t slot = (key * 0x9E3779B97F4A7C15ull) >> FShift;
        for (;; slot = (slot + 1) & FMask) {
            TSlot &entry = FSlots[slot];
            if (entry.Round != FRound) {
                entry = TSlot{key, FRound, 0};
                return Count(entry.Votes, HitCutoff);
            }
            if (entry.Key == key)
                return Count(entry.Votes, HitCutoff);
        }
    }

    // Starts counting the votes of a probe over keys 0 .. Keys - 1, at most
    // MaxVotes of them.
    void Begin(std::uint64_t Keys, std::size_t MaxVotes, std::int32_t HitCutoff);
    // One vote, Key < Keys.
    void Add(std::uint32_t Key) {
        if (FDense) {
            if (++FCounts[Key] == FCutoff)
                FReached.push_back(Key);
        } else {
            FCast.push_back(Key);
            ++FPieceSize[Key >> kPieceBits];
        }
    }
    // The keys whose count reached the threshold, in the order they reached it.
    const std::vector<std::uint32_t> &Finish();
    // Bytes held, for the memory bound of a run.
    std::size_t Bytes() const;

private:
    struct TSlot {
        std::uint32_t Key = 0;
        std::uint32_t Round = 0; // 0 marks a never used slot
        std::uint32_t Votes = 0; // kReported once handed on
    };
    static constexpr std::uint32_t kReported = 0xFFFFFFFF;
    static constexpr int kPieceBits = 15; // 32,768 counters per piece

    static bool Count(std::uint32_t &Votes, std::int32_t HitCutoff) {
        if (Votes == kReported)
            return false;
        ++Votes;
        const bool reached = Votes >= static_cast<std::uint32_t>(HitCutoff < 1 ? 1 : HitCutoff);
        if (reached)
            Votes = kReported;
        return reached;
    }

    std::vector<TSlot> FSlots;
    std::size_t FMask = 0;
    int FShift = 64;
    std::uint32_t FRound = 0;

    bool FDense = false;
    std::uint32_t FCutoff = 1;
    // Counts the votes split by piece and marks in FTimes the ones that
    // made a key reach the threshold.
    void CountPieces();

    std::vector<std::uint32_t> FCounts;    // a counter per key, or per key of a piece
    std::vector<std::uint32_t> FCast;      // votes in cast order; the index is the cast time
    std::vector<std::uint32_t> FPieceSize; // votes per piece, then where each piece starts
    std::vector<std::uint64_t> FByPiece;   // (cast time, key), piece after piece
    std::vector<std::uint64_t> FTimes;     // a bit per cast time: the vote that reached
    std::vector<std::uint32_t> FReached;
};

} // namespace taarray

using taarray::TAutoArray;
using taarray::THashTablaclass;
using taarray::ThtSite;
using taarray::TVoteTable;

} // namespace quintrel
