// The part search's index of one target: its packed bases and, for every
// seed shape its probes need, the 0-based starts of every spaced word of that
// shape made of A, C, G, T only, grouped by code, each group in increasing
// position. Built once per target and group of probes, then only read, so
// that any number of threads may search it at once.
#pragma once

#include "engine/PackedVerify.hpp"
#include "engine/PartSeeds.hpp"

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace quintrel {

class TShapeIndex {
public:
    // Codes: the code of the Half bases from every start of the target, the
    // top bit set where they are not all bases (TSeedIndex::Build makes them).
    void Build(const std::vector<std::uint32_t> &Codes, TSeedShape Shape);

    TSeedShape Shape() const { return FShape; }
    // Starts of the first half of the spaced words with code Key.
    std::span<const std::uint32_t> Positions(std::uint32_t Key) const {
        return {FPositions.data() + FOffsets[Key], FOffsets[Key + 1] - FOffsets[Key]};
    }
    // Asks for the memory of Key's range, ahead of Positions.
    void Prefetch(std::uint32_t Key) const { __builtin_prefetch(FOffsets.data() + Key); }
    // Bytes an index of this shape takes on a target of Length bases.
    static std::size_t BytesFor(std::size_t Length, std::int32_t Half);

private:
    TSeedShape FShape;
    std::vector<std::uint32_t> FOffsets;   // code k is [FOffsets[k], FOffsets[k + 1])
    std::vector<std::uint32_t> FPositions; // by code
};

class TSeedIndex {
public:
    // UsageError for a shape whose halves do not fit the code or the target's
    // positions. Up to Threads threads build the shapes' indexes.
    void Build(std::string_view Sequence, std::vector<TSeedShape> Shapes, std::size_t Threads = 1);

    // Bytes the index of these shapes takes on a target of Length bases, at
    // its peak while Threads threads build it.
    static std::size_t BytesFor(std::size_t Length, const std::vector<TSeedShape> &Shapes,
                                std::size_t Threads);

    const TPackedBases &Bases() const { return FBases; }
    // HalfCap of the target indexed: the probes' layouts take it.
    std::int32_t Cap() const { return FCap; }
    // The index of a shape passed to Build; UsageError for another.
    const TShapeIndex &Shape(TSeedShape Shape) const;

private:
    TPackedBases FBases;
    std::int32_t FCap = 0;
    std::vector<TShapeIndex> FShapes; // by shape, in increasing order
};

} // namespace quintrel
