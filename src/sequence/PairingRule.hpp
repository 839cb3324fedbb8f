// The one pairing rule of probes and targets: the seeds, the check of
// candidate sites, the mismatch count of the engine and of the results reader
// all ask here.
//
// A probe letter stands for a set of bases held in 4 bits, bit k for the base
// of code k in BaseCode.hpp: A = 1, C = 2, G = 4, T = 8. A, C, G, T and the
// IUPAC codes R Y S W K M B D H V N stand for their bases in upper or lower
// case; any other letter stands for none. A target letter stands for a base
// only when it is an upper-case A, C, G or T (targets are case-folded when
// read); N, the other IUPAC codes and anything else pair with nothing.
//
// A probe position pairs with a target base when that base, read on the
// strand that carries the probe's own sequence, is in the position's set;
// said of the partner strand (the site written 5'->3', as the results file
// holds it), when the complement of the facing site base is in the set.
#pragma once

#include "sequence/Iupac.hpp"

#include <cstdint>
#include <string_view>

namespace quintrel {

namespace detail {
struct PairingTables {
    std::uint8_t probe[256]{};   // set of bases of a probe letter
    std::uint8_t target[256]{};  // the base of a target letter, as a one-bit set
    std::uint8_t partner[256]{}; // the base that pairs with a site letter, as a one-bit set
    constexpr PairingTables() {
        constexpr std::string_view kCodes = "ACGTRYSWKMBDHVN";
        for (char code : kCodes) {
            std::uint8_t set = 0;
            for (char base : IupacBases(code))
                set |= static_cast<std::uint8_t>(1u << BaseBit(base));
            probe[static_cast<unsigned char>(code)] = set;
            probe[static_cast<unsigned char>(code - 'A' + 'a')] = set;
        }
        target['A'] = 1, target['C'] = 2, target['G'] = 4, target['T'] = 8;
        partner['T'] = 1, partner['G'] = 2, partner['C'] = 4, partner['A'] = 8;
    }
    static constexpr unsigned BaseBit(char base) {
        return base == 'A' ? 0 : base == 'C' ? 1 : base == 'G' ? 2 : 3;
    }
};
inline constexpr PairingTables kPairingTables;
} // namespace detail

// The set of bases a probe letter stands for; 0 for a letter that is no code.
constexpr unsigned ProbeBaseSet(char Letter) noexcept {
    return detail::kPairingTables.probe[static_cast<unsigned char>(Letter)];
}

// A target letter's base as a one-bit set; 0 for every letter but A, C, G, T.
constexpr unsigned TargetBaseSet(char Letter) noexcept {
    return detail::kPairingTables.target[static_cast<unsigned char>(Letter)];
}

// The base a site letter (partner strand) pairs with, as a one-bit set; 0 for
// every letter but A, C, G, T.
constexpr unsigned PartnerBaseSet(char SiteLetter) noexcept {
    return detail::kPairingTables.partner[static_cast<unsigned char>(SiteLetter)];
}

// The complementary set: A <-> T, C <-> G (the 4 bits reversed).
constexpr unsigned ComplementBaseSet(unsigned Set) noexcept {
    return ((Set & 1u) << 3) | ((Set & 2u) << 1) | ((Set & 4u) >> 1) | ((Set & 8u) >> 3);
}

// Number of bases in a set.
constexpr unsigned BaseSetSize(unsigned Set) noexcept {
    return (Set & 1u) + ((Set >> 1) & 1u) + ((Set >> 2) & 1u) + ((Set >> 3) & 1u);
}

// The upper-case base of a one-bit set ("ACGT" by bit).
constexpr char BaseOfSet(unsigned OneBit) noexcept {
    return OneBit == 1 ? 'A' : OneBit == 2 ? 'C' : OneBit == 4 ? 'G' : 'T';
}

// A probe letter: a base or an IUPAC code, either case.
constexpr bool IsProbeLetter(char Letter) noexcept {
    return ProbeBaseSet(Letter) != 0;
}

// A probe letter that stands for more than one base.
constexpr bool IsDegenerateLetter(char Letter) noexcept {
    return BaseSetSize(ProbeBaseSet(Letter)) > 1;
}

// The probe letter pairs with the target base `Target` on the probe's strand.
constexpr bool PairsWithTarget(char ProbeLetter, char Target) noexcept {
    return (ProbeBaseSet(ProbeLetter) & TargetBaseSet(Target)) != 0;
}

// The probe letter pairs with the site letter that faces it on the partner strand.
constexpr bool PairsWithSite(char ProbeLetter, char SiteLetter) noexcept {
    return (ProbeBaseSet(ProbeLetter) & PartnerBaseSet(SiteLetter)) != 0;
}

// True when every letter is an upper-case A, C, G or T: such a probe is
// searched and scored exactly as written.
constexpr bool IsPlainProbe(std::string_view Probe) noexcept {
    for (char c : Probe)
        if (TargetBaseSet(c) == 0)
            return false;
    return true;
}

} // namespace quintrel
