// Base-4 word codes, slot reductions, the small word table and dinucleotide
// measures.
#include "stats/WordHash.hpp"

#include "sequence/BaseCode.hpp"
#include "text/Errors.hpp"

#include <cmath>
#include <cstdlib>

namespace quintrel {
namespace hash {

namespace {

inline std::int32_t Wrap(std::uint32_t v) {
    return static_cast<std::int32_t>(v);
}

// Every table routine checks N first, so probing only touches indexes 0 .. N - 1 of the fixed
// 121-slot array.
void CheckTableSize(std::int32_t N) {
    if (N < 1 || N > kHashArraySize)
        throw UsageError("word table size must be 1 to " + std::to_string(kHashArraySize) +
                         ", not " + std::to_string(N));
}

// Probe start for a word: HashVariant brought into 0 .. N - 1.
std::int32_t StartSlot(std::string_view word, std::int32_t N) {
    // HashVariant's remainder is negative for a word whose code wraps negative; adding N moves it
    // into range, e.g. -3 with N = 10 becomes 7.
    std::int32_t ix = HashVariant(word, N);
    return ix < 0 ? ix + N : ix;
}

// Dinucleotide counts of a sequence, indexed by the PerfectHash of each pair.
struct DinucleotideCounts {
    // Indexed by left * 4 + right, e.g. GT at 2 * 4 + 3 = 11.
    std::int32_t count[16] = {};
    std::int32_t pairs = 0; // L - 1
};

DinucleotideCounts CountDinucleotides(std::string_view s) {
    DinucleotideCounts d;
    if (s.size() < 2)
        return d;
    for (std::size_t i = 0; i + 1 < s.size(); ++i) {
        // A non-base on the right counts as A (0), and one on the left copies its right
        // neighbour's code, as PerfectHash does, so "NC" is counted as CC at index 5.
        int right = BaseCode(s[i + 1]);
        if (right < 0)
            right = 0;
        int left = BaseCode(s[i]);
        if (left < 0)
            left = right;
        ++d.count[left * 4 + right];
    }
    // The denominator of every measure, which still includes pairs holding unknown characters.
    d.pairs = static_cast<std::int32_t>(s.size() - 1);
    return d;
}

// Equal left and right codes k give index 5k for k = 0 .. 3, and no other index below 16 is a
// multiple of 5.
bool IsHomodinucleotide(int index) {
    return index % 5 == 0;
} // AA 0, CC 5, GG 10, TT 15

double EntropyOf(const DinucleotideCounts &d, bool InBits, bool skipHomo) {
    if (d.pairs == 0)
        return 0.0;
    double acum = 0.0;
    for (int i = 0; i < 16; ++i) {
        // A skipped pair contributes 0 while d.pairs is unchanged, so the remaining probabilities
        // sum to less than 1.
        double p =
            (skipHomo && IsHomodinucleotide(i)) ? 0.0 : static_cast<double>(d.count[i]) / d.pairs;
        if (p > 0.0)
            acum += p * (InBits ? std::log2(p) : std::log10(p));
    }
    // Each p log p is at most 0 for p in (0, 1], so the sum is never positive; two kinds at p =
    // 0.5 in bits give -1, reported as 1.
    return std::fabs(acum);
}

} // namespace

std::int32_t PerfectHash(std::string_view Seq) {
    return Wrap(WordCode(Seq));
}

std::int32_t HashMult(std::string_view SubSeq, std::int32_t N) {
    std::uint32_t sum = 0;
    for (char c : SubSeq)
        sum += static_cast<std::uint32_t>(BaseCode(c)); // -1 wraps, as intended
    // With sum 3 and N = 10: x = 1.854102, frac = 0.854102, slots = 11, result trunc(9.395) = 9.
    const long double x = static_cast<long double>(Wrap(sum)) * 0.618034L;
    const long double frac = x - std::trunc(x);
    const long double slots = static_cast<long double>(Wrap(static_cast<std::uint32_t>(N) + 1u));
    return static_cast<std::int32_t>(std::trunc(frac * slots));
}

std::int32_t HashVariant(std::string_view SubSeq, std::int32_t N) {
    if (N == 0)
        throw UsageError("hash table size 0");
    // The most negative code divided by -1 overflows, while any code mod -1 is 0.
    if (N == -1)
        return 0; // avoids the one overflowing remainder
    return PerfectHash(SubSeq) % N;
}

std::int32_t HashVariant2(std::string_view SubSeq, std::int32_t N) {
    if (SubSeq.size() > 15)
        throw UsageError("proportional hashing takes words of at most 15 bases, not " +
                         std::to_string(SubSeq.size()));
    // For L <= 15 the range is at most 2^30, and a code is below it, so a positive N gives 0 .. N
    // - 1; "GT" with N = 10 gives 11 * 10 / 16 = 6.
    const std::int64_t range = std::int64_t{1} << (2 * SubSeq.size());
    return static_cast<std::int32_t>(static_cast<std::int64_t>(PerfectHash(SubSeq)) * N / range);
}

void HashInsert(THashArray &HashArray, const TRecData &RecData, std::int32_t N, bool &Dup,
                bool &Full, std::int32_t &Freq) {
    CheckTableSize(N);
    if (RecData.SubSec.empty())
        throw UsageError("the empty word cannot be stored in a word table");
    // Outputs are reset first so that each return path leaves them defined.
    Dup = false;
    Full = false;
    Freq = 0;
    const std::int32_t start = StartSlot(RecData.SubSec, N);
    std::int32_t ix = start;
    do {
        TRecData &slot = HashArray[static_cast<std::size_t>(ix)];
        if (slot.SubSec == RecData.SubSec) {
            Freq = ++slot.Freq;
            Dup = true;
            return;
        }
        // Search stops at the first free slot too; this holds because insertion takes the first
        // free slot on the same chain and these routines never clear a slot.
        if (slot.SubSec.empty())
            break;
        ix = (ix + 1) % N;
    } while (ix != start);
    // After a full circle ix is back at start, which then still holds another word; otherwise it
    // is the free slot that ended the loop.
    TRecData &slot = HashArray[static_cast<std::size_t>(ix)];
    if (!slot.SubSec.empty()) {
        Full = true;
        return;
    }
    // Freq stays 0 here, which tells the caller the word is new.
    slot.SubSec = RecData.SubSec;
    ++slot.Freq;
}

std::int32_t HashSearch(const THashArray &HashArray, std::string_view SubSec, std::int32_t N) {
    CheckTableSize(N);
    // The empty word would match any free slot.
    if (SubSec.empty())
        return -1;
    const std::int32_t start = StartSlot(SubSec, N);
    std::int32_t ix = start;
    do {
        const std::string &word = HashArray[static_cast<std::size_t>(ix)].SubSec;
        if (word == SubSec)
            return ix;
        if (word.empty())
            return -1;
        ix = (ix + 1) % N;
    } while (ix != start);
    return -1;
}

std::int32_t SearchRepeats(std::string_view Sequence, std::int32_t RepSize) {
    constexpr std::int32_t kSlots = 100;
    if (RepSize < 1 || static_cast<std::size_t>(RepSize) > Sequence.size())
        return 0;
    THashArray table;
    TRecData rec;
    bool dup = false, full = false;
    std::int32_t freq = 0;
    const std::size_t windows = Sequence.size() - static_cast<std::size_t>(RepSize) + 1;
    for (std::size_t i = 0; i < windows; ++i) {
        rec.SubSec.assign(Sequence.substr(i, static_cast<std::size_t>(RepSize)));
        // For "ACAC" with RepSize 2 the three windows AC, CA, AC give Freq 0, 0, then 2 and the
        // loop returns. A window meeting a full table also leaves freq 0.
        HashInsert(table, rec, kSlots, dup, full, freq);
        if (freq > 0)
            return freq;
    }
    return 0;
}

double SequenceEntropy(std::string_view Sequence) {
    const DinucleotideCounts d = CountDinucleotides(Sequence);
    if (d.pairs == 0)
        return 0.0;
    // "ACGT" has 3 pairs of kinds AC, CG and GT, giving 1.0, and "AAAA" gives 0.
    int kinds = 0;
    for (int i = 0; i < 16; ++i)
        if (!IsHomodinucleotide(i) && d.count[i] > 0)
            ++kinds;
    return static_cast<double>(kinds) / d.pairs;
}

double ShanonEntropy(std::string_view Sequence, bool InBits) {
    return EntropyOf(CountDinucleotides(Sequence), InBits, false);
}

double ShanonEntropyWeighted(std::string_view Sequence, bool InBits) {
    return EntropyOf(CountDinucleotides(Sequence), InBits, true);
}

} // namespace hash
} // namespace quintrel
