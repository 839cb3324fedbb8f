// Cost estimates of the two searches.
#include "engine/SearchChoice.hpp"

#include "engine/SeedIndex.hpp"
#include "engine/SeedSearch.hpp"

#include <algorithm>
#include <climits>
#include <cmath>

namespace quintrel {

namespace {
// Nanoseconds, measured on a 5 Mb genome (E. coli): a lookup of a word or
// spaced word, a vote counted, a candidate start of the votes scored, a
// window of the part seeds compared on packed bases (genomic words are far
// from uniform, so a probe drawn from the genome meets several times the
// uniform count), and a base and a code slot of a shape index built.
constexpr double kLookup = 60.0;
constexpr double kVote = 6.0;
constexpr double kVerify = 40.0;
constexpr double kCompare = 60.0;
constexpr double kIndexBase = 14.0;
constexpr double kIndexSlot = 2.0;

// The votes cost a count per occurrence of each word, and a score for each
// start that reaches HitCutoff votes: mostly starts where HitCutoff
// neighbouring words match, an exact run of w + HitCutoff - 1 bases.
double VotesCost(const TGroupProfile &g, double n) {
    const double strands = g.BothStrands ? 2.0 : 1.0;
    const double perWord = kLookup + kVote * n / std::pow(4.0, g.WordSize);
    double cost = 0.0;
    for (const auto &[length, count] : g.Lengths) {
        const std::int32_t words = length - g.WordSize + 1;
        const std::int32_t cutoff = CalculateHitCutoff(length, g.WordSize, g.Mismatches);
        const double runs = std::max(1, words - cutoff + 1);
        const double starts = runs * n / std::pow(4.0, std::min(g.WordSize + cutoff - 1, 15));
        cost += static_cast<double>(count) * strands * (words * perWord + starts * kVerify);
    }
    return cost;
}

double PartsCost(const TGroupProfile &g, double n, std::int32_t cap) {
    const double strands = g.BothStrands ? 2.0 : 1.0;
    double cost = 0.0;
    for (const auto &[length, count] : g.Lengths) {
        const TPartLayout layout = PartLayout(length, g.Mismatches, cap);
        const double pairs = layout.Parts * (layout.Parts - 1) / 2.0;
        const double perWord = kLookup + kCompare * n / std::pow(4.0, 2 * layout.Half);
        cost += static_cast<double>(count) * strands * pairs * perWord;
    }
    for (const TSeedShape &shape : g.Shapes(static_cast<std::size_t>(n)))
        cost += kIndexBase * n + kIndexSlot * std::pow(4.0, 2 * shape.Half);
    return cost;
}
} // namespace

std::vector<TSeedShape> TGroupProfile::Shapes(std::size_t Length) const {
    std::vector<TSeedShape> shapes;
    for (const auto &entry : Lengths) {
        const std::vector<TSeedShape> more =
            SeedShapes(PartLayout(entry.first, Mismatches, HalfCap(Length)));
        shapes.insert(shapes.end(), more.begin(), more.end());
    }
    std::sort(shapes.begin(), shapes.end());
    shapes.erase(std::unique(shapes.begin(), shapes.end()), shapes.end());
    return shapes;
}

bool SearchByParts(const TGroupProfile &Group, std::size_t Length, TSearchPath Path,
                   std::size_t Threads) {
    if (!Group.PartsPossible || Path == TSearchPath::votes || Length == 0 || Length > INT32_MAX)
        return false;
    if (Path == TSearchPath::parts)
        return true;
    if (TSeedIndex::BytesFor(Length, Group.Shapes(Length), Threads) > kPartIndexBytes)
        return false;
    const auto n = static_cast<double>(Length);
    return PartsCost(Group, n, HalfCap(Length)) < VotesCost(Group, n);
}

} // namespace quintrel
