// Expansion of IUPAC ambiguity codes into the concrete sequences they stand
// for.
#include "stats/IupacExpansion.hpp"

#include "sequence/Iupac.hpp"
#include "text/Errors.hpp"

#include <algorithm>
#include <limits>
#include <string_view>

namespace quintrel {

namespace {

// Only upper-case A, C, G and T count as plain bases; every other letter, lower case included, is
// looked up as a code.
bool IsConcreteBase(char c) {
    return c == 'A' || c == 'C' || c == 'G' || c == 'T';
}

std::size_t ClampLength(const std::string &s, std::int64_t len) {
    return static_cast<std::size_t>(std::clamp<std::int64_t>(len, 0, std::int64_t(s.size())));
}

// Checks that the whole of Sequen can be expanded within the fixed capacities.
void CheckExpandable(const std::string &Sequen) {
    std::size_t ambiguous = 0;
    std::int64_t stored = 1; // sequences after the cut to kMaxStoredLength
    for (std::size_t i = 0; i < Sequen.size(); ++i) {
        const char c = Sequen[i];
        if (IsConcreteBase(c))
            continue;
        const std::size_t n = IupacBases(c).size();
        // A letter with no bases is not a code, so the word is refused before anything is built.
        if (n == 0)
            throw UsageError("cannot expand '" + std::string(1, c) + "' at position " +
                             std::to_string(i + 1) + ": not a nucleotide code");
        if (++ambiguous > kMaxAmbiguous)
            throw UsageError("more than " + std::to_string(kMaxAmbiguous) +
                             " ambiguous positions to expand");
        // The product counts only positions inside the stored prefix, since letters past it never
        // give a different stored sequence; the ambiguity count above still covers the whole word.
        if (i < kMaxStoredLength && (stored *= static_cast<std::int64_t>(n)) > MAXCOMBIN)
            throw UsageError("expansion gives more than " + std::to_string(MAXCOMBIN) +
                             " sequences");
    }
}

} // namespace

std::int32_t CalculateNoCombinations(const std::string &Sequen, std::int32_t LenSeq) {
    constexpr std::int64_t kMax = std::numeric_limits<std::int32_t>::max();
    // A negative LenSeq counts nothing and gives 1; a LenSeq longer than the string stops at its
    // end.
    const std::size_t len = ClampLength(Sequen, LenSeq);
    std::int64_t product = 1;
    for (std::size_t i = 0; i < len; ++i) {
        const auto n = static_cast<std::int64_t>(IupacBases(Sequen[i]).size());
        if (n == 0)
            return 0;
        // Capping at each step keeps the product within int32 range, so a long ambiguous word
        // saturates at 2147483647 instead of wrapping.
        product = std::min(product * n, kMax);
    }
    return static_cast<std::int32_t>(product);
}

void DetectPositions(const std::string &Sequence, std::uint8_t LenSeq, TArrayBasesAmbg &Variable,
                     TArrayPositions &Position, std::uint8_t &NoAmbgBases) {
    // Both arrays are cleared first, so slots past the count hold zero.
    Variable.fill('\0');
    Position.fill(0);
    NoAmbgBases = 0;
    const std::size_t len = ClampLength(Sequence, LenSeq);
    for (std::size_t i = 0; i < len; ++i) {
        if (IsConcreteBase(Sequence[i]))
            continue;
        // Only the first kMaxAmbiguous codes are recorded, with 1-based positions, but NoAmbgBases
        // counts them all, so it can exceed what the arrays hold.
        if (NoAmbgBases < kMaxAmbiguous) {
            Variable[NoAmbgBases] = Sequence[i];
            Position[NoAmbgBases] = static_cast<std::uint8_t>(i + 1);
        }
        ++NoAmbgBases; // at most 255: LenSeq bounds it
    }
}

void CasesOfAmbgBases(char AmbgBase, TArrayBases &Base) {
    Base.assign(IupacBases(AmbgBase));
}

bool CombineBases(std::string &Work, const TArrayBasesAmbg &Variable,
                  const TArrayPositions &Position, std::uint8_t NoAmbgBases, std::uint8_t Level,
                  TArraySequences &Sequences) {
    // Levels follow the recorded codes from left to right, so the rightmost code varies fastest.
    const std::size_t levels = std::min<std::size_t>(NoAmbgBases, kMaxAmbiguous);
    if (Level >= levels) {
        // Only the stored prefix is kept. When codes lie past it, consecutive leaves share that
        // prefix, and comparing with the last entry drops those repeats.
        std::string_view cut = std::string_view(Work).substr(0, kMaxStoredLength);
        if (!Sequences.empty() && Sequences.back() == cut)
            return true;
        // Reaching MAXCOMBIN returns false, and each calling level passes that up to stop the
        // whole enumeration.
        if (Sequences.size() >= static_cast<std::size_t>(MAXCOMBIN))
            return false;
        Sequences.emplace_back(cut);
        return true;
    }
    const std::size_t at = Position[Level] - 1u;
    // A recorded position past the end of Work is skipped, and its level passes straight on.
    if (at >= Work.size())
        return CombineBases(Work, Variable, Position, NoAmbgBases, Level + 1, Sequences);
    const char original = Work[at];
    bool fits = true;
    for (char base : IupacBases(Variable[Level])) {
        Work[at] = base;
        if (!(fits = CombineBases(Work, Variable, Position, NoAmbgBases, Level + 1, Sequences)))
            break;
    }
    // Work is restored, so the caller's letter is intact for its next base.
    Work[at] = original;
    return fits;
}

void MakeSequences(const std::string &Sequen, std::uint8_t /*LenSeq*/, TArraySequences &Sequences,
                   std::int32_t &NoCombin) {
    Sequences.clear();
    NoCombin = 0;
    // Validation comes first, so on a throw Sequences stays empty and NoCombin stays zero.
    CheckExpandable(Sequen);
    // Only the stored prefix can differ between expansions: codes further right
    // would only give repeats of the entry stored last.
    std::string work = Sequen.substr(0, kMaxStoredLength);
    TArrayBasesAmbg variable;
    TArrayPositions position;
    std::uint8_t count = 0;
    DetectPositions(work, static_cast<std::uint8_t>(work.size()), variable, position, count);
    // The result is dropped: CheckExpandable has already held the product over this prefix to
    // MAXCOMBIN.
    CombineBases(work, variable, position, count, 0, Sequences);
    NoCombin = static_cast<std::int32_t>(Sequences.size());
}

} // namespace quintrel
