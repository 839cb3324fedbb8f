// The seed search for a handful of primers: the primers are indexed and the
// record streams past the index, instead of indexing every record.
//
// Pigeonhole: a primer split into Mismatches + 1 parts keeps at least one
// part without a mismatch at any site it binds. Each part of each primer,
// on either strand, contributes a key of W bases (the primer's part length,
// at most 8; the window of the part with the fewest variants), expanded to
// every plain word its IUPAC codes stand for. Keys of one length share a
// table; one pass over the record's words of each length then names every
// candidate start, and each candidate is counted in full. A site found through several parts is
// kept through the first of them whose key pairs, so each site comes out once.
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
    // bases long; those not `Wanted` are left out. ThreePrime: bases at the
    // primer's 3' end that must pair.
    TPrimerScan(const std::vector<std::string> &Primers, const std::vector<bool> &Wanted,
                std::int32_t Mismatches, std::int32_t ThreePrime);

    // Appends every site whose start lies in [From, To) of `Bases` to Sites,
    // in order of start (plus strand first), then primer.
    void Scan(std::string_view Bases, std::int64_t From, std::int64_t To,
              std::vector<TScanSite> &Sites) const;

    std::int64_t LongestPrimer() const { return FLongest; }

private:
    // A primer laid on the forward strand: the bases (as a 4-bit set,
    // A 1, C 2, G 4, T 8) a forward-strand base must be one of, position
    // by position.
    struct TOriented {
        std::uint32_t Primer = 0;
        bool Plus = true;
        std::vector<std::uint8_t> Masks;
        std::int32_t TailFrom = 0, TailTo = 0; // the 3' bases that must pair
        std::int32_t W = 0;                    // key length
        std::vector<std::int32_t> KeyAt;       // start of each part's key
    };
    struct TSeed {
        std::uint32_t Oriented = 0;
        std::uint32_t Part = 0;
    };
    // The seeds of the keys of one length, by code: those of code c are
    // Seeds[Offsets[c]] up to Seeds[Offsets[c + 1]].
    struct TTable {
        std::int32_t W = 0;
        std::vector<std::uint32_t> Offsets;
        std::vector<TSeed> Seeds;
    };
    void AddOriented(std::uint32_t primer, bool plus, const std::string &text);
    void BuildTable(std::int32_t w);
    static std::int32_t BestKey(const TOriented &o, std::int32_t from, std::int32_t to);
    void Candidates(const TTable &table, std::uint32_t code, std::int64_t p, std::string_view bases,
                    std::int64_t from, std::int64_t to, std::vector<TScanSite> &sites) const;
    bool Counted(const TOriented &o, std::uint32_t part, std::string_view bases, std::int64_t start,
                 std::int32_t &mismatches) const;

    std::int32_t FMismatches = 0;
    std::int32_t FThreePrime = 0;
    std::int64_t FLongest = 0;
    std::vector<TOriented> FOriented;
    std::vector<TTable> FTables; // by increasing key length
    // By the code of 8 bases: bit t set when table t has seeds for the
    // code's last W bases, so that most positions cost one byte read.
    std::vector<std::uint8_t> FAny;
};

} // namespace quintrel
