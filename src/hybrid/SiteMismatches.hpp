// The mismatch count of a probe against a site, shared by the engine, which
// decides which candidate sites to keep, and the results reader, which
// recounts the mismatches of every site line it reads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace quintrel {

// Mismatches of probe `Seq1` against site `Seq2` (the partner strand written
// 5'->3'): the i-th probe letter faces the i-th character from the end of the
// first |Seq1| characters of `Seq2`, and pairs with it by the rule of
// sequence/PairingRule.hpp (IUPAC codes in either case on the probe side;
// only upper-case A, C, G, T on the site side); an "X" anywhere in either
// string makes every position a mismatch. Probe positions that face no
// character (a site shorter than the probe) count as mismatches. For probes
// of upper-case A, C, G, T only, the pairs are A-T, T-A, G-C, C-G.
std::int32_t Compare(std::string_view Seq1, std::string_view Seq2);

// One probe made ready for Compare against many sites, as a results line
// holds: the site character that pairs with each probe base is worked out
// once, laid out in site order, so that a site costs one equality test per
// 16 characters. Lives on the stack: probes longer than kMaxLength, and
// probes with lower-case or degenerate letters, go to Compare itself.
class ProbePartners {
public:
    static constexpr std::size_t kMaxLength = 64;
    explicit ProbePartners(std::string_view Probe);
    // Compare(Probe, Site).
    std::int32_t Mismatches(std::string_view Site) const {
        return viaCompare_ ? Compare(probe_, Site) : Counted(Site);
    }

private:
    std::int32_t Counted(std::string_view Site) const;
    // Fills the partners of a probe of upper-case A, C, G, T only; false,
    // with the partners to be filled again, for any other.
    bool PlainPartners(std::string_view Probe);
    void ExactPartners(std::string_view Probe);

    std::string_view probe_;
    bool viaCompare_ = false;
    bool x_ = false; // an "X" in the probe: every site misses everywhere
    // partner_[k]: what site character k must be to pair, 0 for none. Only
    // the first |Probe| are written and read.
    unsigned char partner_[kMaxLength];
};

} // namespace quintrel
