// Brute-force reference for the hybridization search: every window of the
// target, on both strands, compared base by base with the probe. Written
// independently of the engine's mismatch count, on purpose.
#pragma once

#include <cstdint>
#include <random>
#include <set>
#include <string>
#include <string_view>
#include <utility>

namespace quintrel::enginetest {

// (position, 'd' or 'c'): direct sites start at the first target base the
// probe covers; complementary ones count on the target's reverse complement.
using SiteSet = std::set<std::pair<std::int32_t, char>>;

inline bool IsBase(char c) {
    return c == 'A' || c == 'C' || c == 'G' || c == 'T';
}

inline char Partner(char c) {
    switch (c) {
    case 'A':
        return 'T';
    case 'C':
        return 'G';
    case 'G':
        return 'C';
    case 'T':
        return 'A';
    default:
        return 0;
    }
}

// The bases a probe letter stands for (IUPAC, either case); "" for none.
inline std::string_view Stands(char c) {
    switch (c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c) {
    case 'A':
        return "A";
    case 'C':
        return "C";
    case 'G':
        return "G";
    case 'T':
        return "T";
    case 'R':
        return "AG";
    case 'Y':
        return "CT";
    case 'S':
        return "CG";
    case 'W':
        return "AT";
    case 'K':
        return "GT";
    case 'M':
        return "AC";
    case 'B':
        return "CGT";
    case 'D':
        return "AGT";
    case 'H':
        return "ACT";
    case 'V':
        return "ACG";
    case 'N':
        return "ACGT";
    default:
        return "";
    }
}

// The probe letter pairs with target base t read on the probe's own strand.
inline bool Holds(char letter, char t) {
    return IsBase(t) && Stands(letter).find(t) != std::string_view::npos;
}

// Sites where `probe` pairs with at most `m` mismatches.
inline SiteSet BruteForceSites(std::string_view target, std::string_view probe, int m,
                               bool direct = true, bool complementary = true) {
    SiteSet sites;
    const auto n = static_cast<std::int64_t>(target.size());
    const auto len = static_cast<std::int64_t>(probe.size());
    for (std::int64_t s = 0; s + len <= n; ++s) {
        int dMis = 0, cMis = 0;
        for (std::int64_t i = 0; i < len && (dMis <= m || cMis <= m); ++i) {
            // Direct site: the target holds the probe's own bases and the
            // probe pairs with the strand opposite.
            if (!Holds(probe[i], target[s + i]))
                ++dMis;
            // Complementary site: the target holds the probe's reverse complement.
            if (!Holds(probe[i], Partner(target[s + len - 1 - i])))
                ++cMis;
        }
        if (direct && dMis <= m)
            sites.emplace(static_cast<std::int32_t>(s + 1), 'd');
        if (complementary && cMis <= m)
            sites.emplace(static_cast<std::int32_t>(n - (s + 1) - len + 2), 'c');
    }
    return sites;
}

// Mismatches of `probe` at one of the sites BruteForceSites lists.
inline int SiteMismatches(std::string_view target, std::string_view probe, std::int32_t position,
                          char strand) {
    const auto n = static_cast<std::int64_t>(target.size());
    const auto len = static_cast<std::int64_t>(probe.size());
    const std::int64_t s = strand == 'd' ? position - 1 : n - position - len + 1;
    int mismatches = 0;
    for (std::int64_t i = 0; i < len; ++i)
        mismatches += strand == 'd' ? !Holds(probe[i], target[s + i])
                                    : !Holds(probe[i], Partner(target[s + len - 1 - i]));
    return mismatches;
}

// A letter other than A, C, G, T stays as it is, as a probe drawn from the
// direct strand copies it: no probe gets a NUL byte.
inline std::string ReverseComplement(std::string_view s) {
    std::string out(s.rbegin(), s.rend());
    for (char &c : out)
        if (const char p = Partner(c); p != 0)
            c = p;
    return out;
}

// Probes drawn from the target (either strand) with 0..maxSubstitutions
// random substitutions, and now and then a random probe that binds nothing.
class ProbeDrawer {
public:
    ProbeDrawer(std::string_view target, std::uint32_t seed) : target_(target), rng_(seed) {}

    std::string Draw(int length, int maxSubstitutions) {
        if (Uniform(0, 9) == 0) {
            std::string random(static_cast<std::size_t>(length), 'A');
            for (char &c : random)
                c = "ACGT"[Uniform(0, 3)];
            return random;
        }
        const int start = Uniform(0, static_cast<int>(target_.size()) - length);
        std::string probe(
            target_.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(length)));
        if (Uniform(0, 1) == 1)
            probe = ReverseComplement(probe);
        const int substitutions = Uniform(0, maxSubstitutions);
        for (int k = 0; k < substitutions; ++k) {
            char &c = probe[static_cast<std::size_t>(Uniform(0, length - 1))];
            c = "ACGT"[(std::string_view("ACGT").find(c) + Uniform(1, 3)) % 4];
        }
        return probe;
    }
    int Uniform(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }

private:
    std::string_view target_;
    std::mt19937 rng_;
};

} // namespace quintrel::enginetest
