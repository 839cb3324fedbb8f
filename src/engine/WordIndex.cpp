// The word indexes of a target: chains of the positions of every word of the
// seed size, and the same positions grouped by word for the run.
#include "engine/WordIndex.hpp"

#include "sequence/BaseCode.hpp"
#include "stats/WordHash.hpp"
#include "text/Errors.hpp"

#include <algorithm>
#include <string>
#include <thread>
#include <utility>
#include <vector>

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

namespace {

// The word starts in [From, To) (0-based) of a sequence, each with its code,
// in increasing position; a word holds A, C, G, T only.
template <typename Emit>
void ForEachWordIn(std::string_view Sequence, std::size_t W, std::uint32_t Mask, std::size_t From,
                   std::size_t To, Emit emit) {
    std::uint32_t code = 0;
    std::size_t run = 0;
    const std::size_t end = std::min(Sequence.size(), To + W - 1);
    for (std::size_t i = From; i < end; ++i) {
        const int c = BaseCode(Sequence[i]);
        if (c < 0) {
            run = 0;
            continue;
        }
        code = ((code << 2) | static_cast<std::uint32_t>(c)) & Mask;
        if (++run >= W)
            emit(code, static_cast<std::uint32_t>(i + 2 - W));
    }
}

} // namespace

void TWordIndex::BuildByCode(std::string_view Sequence, std::size_t W, std::uint32_t Mask) {
    // Counting sort by code: count, place, then the offsets are the starts.
    // A genome is cut in two halves counted and placed by two threads: the
    // first half's starts of a code go before the second's, so each code's
    // starts stay in increasing position. This is the one step of a
    // one-genome run that the search threads would otherwise wait for.
    const std::size_t codes = std::size_t{Mask} + 1;
    const std::size_t starts = Sequence.size() >= W ? Sequence.size() - W + 1 : 0;
    const std::size_t parts = starts >= (std::size_t{1} << 21) ? 2 : 1;
    std::vector<std::vector<std::uint32_t>> counts(parts, std::vector<std::uint32_t>(codes, 0));
    const auto range = [&](std::size_t part) {
        return std::pair{starts * part / parts, starts * (part + 1) / parts};
    };
    const auto inParts = [&](auto work) {
        std::vector<std::thread> helpers;
        for (std::size_t part = 1; part < parts; ++part)
            helpers.emplace_back(work, part);
        work(0);
        for (std::thread &t : helpers)
            t.join();
    };
    inParts([&](std::size_t part) {
        const auto [from, to] = range(part);
        std::vector<std::uint32_t> &count = counts[part];
        ForEachWordIn(Sequence, W, Mask, from, to,
                      [&](std::uint32_t code, std::uint32_t) { ++count[code]; });
    });
    // Turn the counts into where each part places each code.
    std::uint32_t at = 0;
    for (std::size_t c = 0; c < codes; ++c) {
        FOffsets[c] = at;
        for (std::size_t part = 0; part < parts; ++part) {
            const std::uint32_t n = counts[part][c];
            counts[part][c] = at;
            at += n;
        }
    }
    FOffsets[codes] = at;
    FPositions.resize(at);
    inParts([&](std::size_t part) {
        const auto [from, to] = range(part);
        std::vector<std::uint32_t> &next = counts[part];
        ForEachWordIn(Sequence, W, Mask, from, to, [&](std::uint32_t code, std::uint32_t pos) {
            FPositions[next[code]++] = pos;
        });
    });
}

void TWordIndex::Build(std::string_view Sequence, std::int32_t WordSize) {
    if (WordSize < 1 || WordSize > 15)
        throw UsageError("words of " + std::to_string(WordSize) +
                         " bases cannot be indexed: the index takes 1 to 15");
    FWordSize = WordSize;
    FPositions.clear();
    FCodes.clear();
    FScratch.clear();
    const std::size_t len = Sequence.size();
    const auto w = static_cast<std::size_t>(WordSize);
    const std::uint32_t mask = (std::uint32_t{1} << (2 * WordSize)) - 1;
    const std::size_t words = len >= w ? len - w + 1 : 0;
    // Buckets: one per code once the target has about as many words as
    // codes, else about two per word.
    int bits = 1;
    while (bits < 2 * WordSize && (std::size_t{1} << bits) < 2 * words)
        ++bits;
    FShift = 2 * WordSize - bits;
    const std::size_t buckets = std::size_t{1} << bits;
    FOffsets.assign(buckets + 1, 0);
    if (FShift == 0) {
        BuildByCode(Sequence, w, mask);
        return;
    }
    ForEachWordIn(Sequence, w, mask, 0, words, [&](std::uint32_t code, std::uint32_t pos) {
        FScratch.push_back(std::uint64_t{code} << 32 | pos);
    });
    std::sort(FScratch.begin(), FScratch.end());
    FPositions.reserve(FScratch.size());
    FCodes.reserve(FScratch.size());
    for (std::uint64_t e : FScratch) {
        const auto code = static_cast<std::uint32_t>(e >> 32);
        FCodes.push_back(code);
        FPositions.push_back(static_cast<std::uint32_t>(e));
        ++FOffsets[(code >> FShift) + 1];
    }
    for (std::size_t b = 0; b < buckets; ++b)
        FOffsets[b + 1] += FOffsets[b];
}

} // namespace lookup
} // namespace quintrel
