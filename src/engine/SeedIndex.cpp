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
        codes[p] = (Bases.NonBases(p) & mask) != 0 ? kNoCode
                                                   : static_cast<std::uint32_t>(Bases.Bases(p) & mask);
    return codes;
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
    const auto distance = static_cast<std::size_t>(Shape.Distance);
    const std::size_t starts = Codes.size() > distance ? Codes.size() - distance : 0;
    const unsigned shift = 2 * static_cast<unsigned>(Shape.Half);
    // Counts at [key + 2], so that placing through [key + 1] leaves every
    // code's range at [key, key + 1].
    FOffsets.assign((std::size_t{1} << (2 * shift)) + 2, 0);
    for (std::size_t p = 0; p < starts; ++p)
        if (((Codes[p] | Codes[p + distance]) & kNoCode) == 0)
            ++FOffsets[(Codes[p] | Codes[p + distance] << shift) + 2];
    for (std::size_t k = 2; k < FOffsets.size(); ++k)
        FOffsets[k] += FOffsets[k - 1];
    FPositions.resize(FOffsets.back());
    for (std::size_t p = 0; p < starts; ++p)
        if (((Codes[p] | Codes[p + distance]) & kNoCode) == 0)
            FPositions[FOffsets[(Codes[p] | Codes[p + distance] << shift) + 1]++] =
                static_cast<std::uint32_t>(p);
    FOffsets.pop_back();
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
