// Counting-sort indexes of spaced words over a packed target.
#include "engine/SeedIndex.hpp"

#include "text/Errors.hpp"

#include <algorithm>
#include <climits>
#include <exception>
#include <map>
#include <thread>

namespace quintrel {

namespace {
constexpr std::uint32_t kNoCode = std::uint32_t{1} << 31; // the half holds a non-base

// The code of the Half bases from every start (kNoCode where one is not a
// base, or where they run past the end).
std::vector<std::uint32_t> HalfCodes(const TPackedBases &Bases, std::int32_t Half) {
    const std::uint64_t mask = (std::uint64_t{1} << (2 * Half)) - 1;
    std::vector<std::uint32_t> codes(Bases.Size());
    for (std::size_t p = 0; p < codes.size(); ++p)
        codes[p] = (Bases.NonBases(p) & mask) != 0
                       ? kNoCode
                       : static_cast<std::uint32_t>(Bases.Bases(p) & mask);
    return codes;
}
// Every spaced word of the shape made of bases, as its code above its start
// (code << 32 | start), sorted by code, starts increasing within a code: two
// stable passes of a radix sort on the code's low then high bits, each
// scattering into few enough buckets that the writes stay in cache, where a
// counting sort on the whole code would jump through a table of 4^(2 Half).
std::vector<std::uint64_t> SortedWords(const std::vector<std::uint32_t> &Codes, TSeedShape Shape) {
    const auto distance = static_cast<std::size_t>(Shape.Distance);
    const std::size_t starts = Codes.size() > distance ? Codes.size() - distance : 0;
    const unsigned shift = 2 * static_cast<unsigned>(Shape.Half); // bits of a half, and of a digit
    const std::uint32_t digit = (std::uint32_t{1} << shift) - 1;
    std::vector<std::uint32_t> low(digit + 2, 0), high(digit + 2, 0);
    std::vector<std::uint64_t> words;
    words.reserve(starts);
    for (std::size_t p = 0; p < starts; ++p) {
        const std::uint32_t first = Codes[p], second = Codes[p + distance];
        if (((first | second) & kNoCode) != 0)
            continue;
        words.push_back(static_cast<std::uint64_t>(first | second << shift) << 32 | p);
        ++low[first + 1];
        ++high[second + 1];
    }
    for (std::size_t k = 1; k < low.size(); ++k) {
        low[k] += low[k - 1];
        high[k] += high[k - 1];
    }
    std::vector<std::uint64_t> spare(words.size());
    for (const std::uint64_t word : words)
        spare[low[(word >> 32) & digit]++] = word;
    for (const std::uint64_t word : spare)
        words[high[(word >> 32) >> shift]++] = word;
    return words;
}
} // namespace

std::size_t TShapeIndex::BytesFor(std::size_t Length, std::int32_t Half) {
    return ((std::size_t{1} << (4 * Half)) + 2 + Length) * sizeof(std::uint32_t);
}

void TShapeIndex::Build(const std::vector<std::uint32_t> &Codes, TSeedShape Shape) {
    if (Shape.Half < 1 || Shape.Half > 6 || Shape.Distance < Shape.Half ||
        Codes.size() > UINT32_MAX)
        throw UsageError("a spaced word of two halves of " + std::to_string(Shape.Half) +
                         " bases " + std::to_string(Shape.Distance) +
                         " apart cannot index this target");
    FShape = Shape;
    std::vector<std::uint64_t> words = SortedWords(Codes, Shape);
    // Every code's range from the sorted words, in one pass over both.
    const std::size_t codes = std::size_t{1} << (4 * Shape.Half);
    FOffsets.assign(codes + 1, 0);
    FPositions.resize(words.size());
    std::size_t next = 0; // first code whose range start is not yet set
    for (std::size_t i = 0; i < words.size(); ++i) {
        const std::size_t key = words[i] >> 32;
        while (next <= key)
            FOffsets[next++] = static_cast<std::uint32_t>(i);
        FPositions[i] = static_cast<std::uint32_t>(words[i]);
    }
    while (next <= codes)
        FOffsets[next++] = static_cast<std::uint32_t>(words.size());
}

std::size_t TSeedIndex::BytesFor(std::size_t Length, const std::vector<TSeedShape> &Shapes,
                                 std::size_t Threads) {
    std::size_t bytes = Length / 2; // packed bases and flags
    for (const TSeedShape &shape : Shapes)
        bytes += TShapeIndex::BytesFor(Length, shape.Half);
    // Each half's codes while the shapes are built, and each builder's two
    // arrays of (code, start) for its sort.
    const std::size_t builders = std::max<std::size_t>(1, std::min(Threads, Shapes.size()));
    return bytes + Length * (4 + 16 * builders);
}

void TSeedIndex::Build(std::string_view Sequence, std::vector<TSeedShape> Shapes,
                       std::size_t Threads) {
    std::sort(Shapes.begin(), Shapes.end());
    Shapes.erase(std::unique(Shapes.begin(), Shapes.end()), Shapes.end());
    FBases = TPackedBases(Sequence);
    FCap = HalfCap(Sequence.size());
    std::map<std::int32_t, std::vector<std::uint32_t>> codes; // by half
    for (const TSeedShape &shape : Shapes)
        if (!codes.contains(shape.Half))
            codes[shape.Half] = HalfCodes(FBases, shape.Half);
    FShapes.assign(Shapes.size(), TShapeIndex());
    // Shapes are independent: each helper builds every Threads-th one.
    std::vector<std::exception_ptr> failures(Threads);
    auto buildFrom = [&](std::size_t first) {
        try {
            for (std::size_t i = first; i < Shapes.size(); i += Threads)
                FShapes[i].Build(codes.at(Shapes[i].Half), Shapes[i]);
        } catch (...) {
            failures[first] = std::current_exception();
        }
    };
    std::vector<std::thread> helpers;
    for (std::size_t t = 1; t < Threads && t < Shapes.size(); ++t)
        helpers.emplace_back(buildFrom, t);
    buildFrom(0);
    for (std::thread &helper : helpers)
        helper.join();
    for (const std::exception_ptr &failure : failures)
        if (failure)
            std::rethrow_exception(failure);
}

const TShapeIndex &TSeedIndex::Shape(TSeedShape Shape) const {
    const auto it = std::lower_bound(
        FShapes.begin(), FShapes.end(), Shape,
        [](const TShapeIndex &index, const TSeedShape &shape) { return index.Shape() < shape; });
    if (it == FShapes.end() || it->Shape() != Shape)
        throw UsageError("the target was not indexed for spaced words of two halves of " +
                         std::to_string(Shape.Half) + " bases " + std::to_string(Shape.Distance) +
                         " apart");
    return *it;
}

} // namespace quintrel
