// The word index of a target: chains of the positions of every word of the seed
// size.
#include "engine/WordIndex.hpp"

#include "stats/WordHash.hpp"
#include "text/Errors.hpp"

#include <string>

namespace quintrel {
namespace lookup {

TLookupTable::TLookupTable(std::int32_t NumChains)
    : FHashArray(static_cast<std::size_t>(NumChains), -1),
      FLengths(static_cast<std::size_t>(NumChains), 0), FNumChains(NumChains) {}

void TLookupTable::Insert(Tstr10 Seq, std::uint32_t Position) {
    FHashValue = PerfectHash(Seq.substr(0, 10));
    if (FHashValue >= FNumChains)
        throw UsageError("the word " + std::string(Seq.substr(0, 10)) +
                         " is longer than the words this table indexes");
    InsertAt(FHashValue, Position);
}

void TLookupTable::InsertAt(std::int32_t Index, std::uint32_t Position) {
    FPool.push_back(TCell{Position, FHashArray[Index]});
    FHashArray[Index] = static_cast<std::int32_t>(FPool.size() - 1);
    ++FLengths[Index];
}

void TLookupTable::InsertDescending(const std::vector<std::int32_t> &Codes) {
    // Counting sort by word: chain c gets the pool slots [start[c], start[c] +
    // count[c]) in increasing position, its last element linking to whatever
    // the chain held before (those are older, so they come after).
    std::vector<std::int32_t> start(static_cast<std::size_t>(FNumChains) + 1, 0);
    for (std::int32_t code : Codes)
        if (code >= 0)
            ++start[static_cast<std::size_t>(code) + 1];
    const auto base = static_cast<std::int32_t>(FPool.size());
    start[0] = base;
    for (std::int32_t c = 0; c < FNumChains; ++c)
        start[c + 1] += start[c];
    FPool.resize(static_cast<std::size_t>(start[FNumChains]));
    std::vector<std::int32_t> fill(start.begin(), start.end() - 1);
    for (std::size_t i = 0; i < Codes.size(); ++i) {
        const std::int32_t code = Codes[i];
        if (code < 0)
            continue;
        const std::int32_t slot = fill[code]++;
        FPool[slot] = TCell{static_cast<std::uint32_t>(i + 1), slot + 1};
    }
    for (std::int32_t c = 0; c < FNumChains; ++c) {
        if (fill[c] == start[c])
            continue;
        FPool[fill[c] - 1].Next = FHashArray[c];
        FHashArray[c] = start[c];
        FLengths[c] += fill[c] - start[c];
    }
}

std::int32_t TLookupTable::Count(std::int32_t Index) {
    std::int32_t n = 0;
    if (!Inside(Index))
        return 0;
    for (FCell = FHashArray[Index]; FCell != -1; FCell = FPool[FCell].Next)
        ++n;
    return n;
}

void TLookupTable::First(std::int32_t Index) {
    if (!Inside(Index) || FHashArray[Index] == -1) {
        FStatus = TStatus::EOL;
        return;
    }
    FTempCell = FHashArray[Index];
    FStatus = TStatus::OnFirst;
}

std::uint32_t TLookupTable::GetPosition(std::int32_t /*Index*/) {
    if (FTempCell == -1)
        return 0;
    const TCell &cell = FPool[FTempCell];
    FStatus = cell.Next != -1 ? TStatus::Reading : TStatus::EOL;
    return cell.Position;
}

void TLookupTable::Next(std::int32_t /*Index*/) {
    if (FTempCell == -1)
        FStatus = TStatus::EOL;
    else
        FTempCell = FPool[FTempCell].Next;
}

void TLookupTable::ShowAllData(std::ostream &Out) const {
    for (std::int32_t i = 0; i < FNumChains; ++i) {
        Out << "Hash = " << i << ": ";
        for (std::int32_t p = FHashArray[i]; p != -1; p = FPool[p].Next)
            Out << FPool[p].Position << ", ";
        Out << '\n';
    }
}

} // namespace lookup
} // namespace quintrel
