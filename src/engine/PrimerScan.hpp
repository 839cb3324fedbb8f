// The seed search for a handful of primers: the primers are indexed and the
// record streams past the index, instead of indexing every record.
//
// Pigeonhole: of Mismatches + 1 disjoint windows of a primer, at least one
// holds no mismatch at any site it binds. Each primer, on either strand,
// gives such windows of at most 8 bases as its keys (those a random target
// word matches least often), each expanded to every plain word its IUPAC
// codes stand for. One table by the code of 8 bases (fewer when the keys are
// many and short) holds every key that is the end of them; one pass over
// the record's words then names every candidate start, and each candidate is
// counted in full. A site found through several keys is kept through the
// first of them that pairs, so each site comes out once.
//
// Pairing rule: a primer position pairs with a target base (on the strand
// the primer reads) when the base is one of its code's bases; a target
// letter other than A, C, G, T pairs with nothing.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quintrel {

// A primer site as the scan finds it.
struct TScanSite {
    std::uint32_t Primer = 0;    // index in the scan's primer list
    std::int64_t Start = 0;      // 0-based, on the record's forward strand
    bool Plus = true;            // the primer's own sequence lies on the forward strand
    std::int32_t Mismatches = 0; // over the whole primer
};

class TPrimerScan {
public:
    // Primers made of IUPAC codes (upper case), each at least Mismatches + 1
    // and at most 256 bases long (UsageError otherwise); those not `Wanted`
    // are left out. ThreePrime: bases at the
    // primer's 3' end that must pair. MaxSeeds bounds the seed table (24
    // bytes a seed): past it, the table codes fewer bases than the keys hold.
    static constexpr std::uint64_t kMaxSeeds = std::uint64_t{1} << 20;
    TPrimerScan(const std::vector<std::string> &Primers, const std::vector<bool> &Wanted,
                std::int32_t Mismatches, std::int32_t ThreePrime,
                std::uint64_t MaxSeeds = kMaxSeeds);

    // Appends every site whose start lies in [From, To) of `Bases` to Sites,
    // in order of start (plus strand first), then primer.
    void Scan(std::string_view Bases, std::int64_t From, std::int64_t To,
              std::vector<TScanSite> &Sites) const;

    std::int64_t LongestPrimer() const { return FLongest; }

private:
    // Positions of a primer are judged 16 at a time: a chunk's bit i stands
    // for primer position 16 * chunk + i.
    static constexpr std::int32_t kChunk = 16;
    // A primer laid on the forward strand: the bases (as a 4-bit set,
    // A 1, C 2, G 4, T 8) a forward-strand base must be one of, position
    // by position.
    struct TOriented {
        std::uint32_t Primer = 0;
        bool Plus = true;
        std::string Text; // its IUPAC codes as laid on the forward strand
        std::vector<std::uint8_t> Masks;
        std::int32_t TailFrom = 0, TailTo = 0; // the 3' bases that must pair
        std::vector<std::int32_t> KeyAt, KeyLength; // each part's key, left to right
        // By chunk and base b (A 0, C 1, G 2, T 3): 0xFF at the positions
        // whose code pairs with b, 0 elsewhere and past the primer's end.
        std::vector<std::uint8_t> PairsBase;
        // By chunk: the primer's positions, its 3' bases that must pair, and
        // (by part, then chunk) each part's key.
        std::vector<std::uint16_t> Length, Tail, Keys;
        std::int32_t Chunks() const { return static_cast<std::int32_t>(Length.size()); }
    };
    // A key of a part of an oriented primer: a word of the table's code
    // length ending in it names the primer start Back bases before its last
    // base.
    struct TSeed {
        std::uint32_t Oriented = 0;
        std::uint32_t Part = 0;
        std::int32_t Back = 0;
        std::int32_t Length = 0; // the primer's
        // Up to 4 of the primer's 3' bases that must pair, looked at before
        // the rest since most candidates fail there: the first of them from
        // the primer's start, and their base sets, 8 bits each, the first
        // lowest (0 past the last).
        std::int32_t TailAt = 0;
        std::uint32_t TailMasks = 0;
    };
    void AddOriented(std::uint32_t primer, bool plus, std::string text);
    static void LayChunks(TOriented &o);
    static void SetBits(std::vector<std::uint16_t> &chunks, std::size_t first, std::int32_t from,
                        std::int32_t to);
    static std::uint16_t PairBits(const std::uint8_t *pairs, const char *window);
    static std::string_view TableKey(const TOriented &o, std::uint32_t part, std::int32_t length);
    std::int32_t CodeLength(std::uint64_t maxSeeds) const;
    void BuildTable(std::uint64_t maxSeeds);
    static void ChooseKeys(TOriented &o, std::int32_t parts);
    static void WordCodes(const unsigned char *letters, std::size_t count, std::uint8_t *codes,
                          std::uint8_t *pairs, std::uint8_t *quads, std::uint16_t *words);
    void Candidates(std::uint32_t code, std::int64_t p, std::string_view bases, std::int64_t from,
                    std::int64_t to, std::int64_t *kept, std::vector<TScanSite> &sites) const;
    bool Judged(const TSeed &seed, std::int64_t start, std::string_view bases,
                std::vector<TScanSite> &sites) const;
    bool Counted(const TOriented &o, std::uint32_t part, const char *window,
                 std::int32_t &mismatches) const;

    std::int32_t FMismatches = 0;
    std::int32_t FThreePrime = 0;
    std::int64_t FLongest = 0;
    std::vector<TOriented> FOriented;
    // The seeds by the code of FCodeLength bases (first base most
    // significant): those of code c are FSeeds[FOffsets[c]] up to
    // FSeeds[FOffsets[c + 1]].
    std::int32_t FCodeLength = 8;
    std::vector<std::uint32_t> FOffsets;
    std::vector<TSeed> FSeeds;
    // By the code of 8 bases: 1 when its last FCodeLength bases have seeds.
    // One byte a code, read without a branch for every base scanned.
    std::vector<std::uint8_t> FAny;
};

} // namespace quintrel
