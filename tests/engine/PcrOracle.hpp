// Brute-force reference for the in-silico PCR: every window of a record
// compared with each primer base by base on both strands, and every pair of
// the sites found tried as a product. Written apart from the engine on purpose.
#pragma once

#include "BruteForceOracle.hpp"

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

namespace quintrel::enginetest {

struct OracleSite {
    std::int64_t start = 0, end = 0; // 1-based on the forward strand
    bool plus = true;                // the primer's own sequence on the forward strand
    int mismatches = 0;
};

// Whether target base `t` pairs with primer letter `p` read on the same
// strand: t is one of the bases p stands for. Only A, C, G, T in the
// target pair at all.
inline bool Covers(char p, char t) {
    if (!IsBase(t))
        return false;
    switch (p) {
    case 'R':
        return t == 'A' || t == 'G';
    case 'Y':
        return t == 'C' || t == 'T';
    case 'S':
        return t == 'C' || t == 'G';
    case 'W':
        return t == 'A' || t == 'T';
    case 'K':
        return t == 'G' || t == 'T';
    case 'M':
        return t == 'A' || t == 'C';
    case 'B':
        return t != 'A';
    case 'D':
        return t != 'C';
    case 'H':
        return t != 'G';
    case 'V':
        return t != 'T';
    case 'N':
        return true;
    default:
        return p == t;
    }
}

// Sites of `primer` with at most `m` mismatches and none in its last
// `threePrime` bases, ordered by start.
inline std::vector<OracleSite> OraclePrimerSites(std::string_view record, std::string_view primer,
                                                 int m, int threePrime) {
    std::vector<OracleSite> sites;
    const auto n = static_cast<std::int64_t>(record.size());
    const auto len = static_cast<std::int64_t>(primer.size());
    for (std::int64_t s = 0; s + len <= n; ++s)
        for (const bool plus : {true, false}) {
            int mis = 0, tailMis = 0;
            for (std::int64_t i = 0; i < len; ++i) {
                // On the minus strand primer base i faces record base s+len-1-i.
                const bool pairs = plus ? Covers(primer[i], record[s + i])
                                        : Covers(primer[i], Partner(record[s + len - 1 - i]));
                if (!pairs) {
                    ++mis;
                    tailMis += i >= len - threePrime;
                }
            }
            if (mis <= m && tailMis == 0)
                sites.push_back({s + 1, s + len, plus, mis});
        }
    return sites;
}

// One product as the product table writes it: start, end, pair index, kind
// (0 forward-reverse, 1 reverse-forward, 2 forward only, 3 reverse only),
// forward and reverse mismatches.
using OracleProduct = std::tuple<std::int64_t, std::int64_t, int, int, int, int>;

inline void OracleJoin(const std::vector<OracleSite> &left, const std::vector<OracleSite> &right,
                       int pair, int kind, std::int64_t minLength, std::int64_t maxLength,
                       std::vector<OracleProduct> &out) {
    for (const OracleSite &l : left)
        for (const OracleSite &r : right) {
            const std::int64_t length = r.end - l.start + 1;
            if (!l.plus || r.plus || r.start < l.start || r.end < l.end || length < minLength ||
                length > maxLength)
                continue;
            const bool swapped = kind == 1;
            out.emplace_back(l.start, r.end, pair, kind, swapped ? r.mismatches : l.mismatches,
                             swapped ? l.mismatches : r.mismatches);
        }
}

// Every product of a pair in one record.
inline std::vector<OracleProduct> OracleProducts(std::string_view record, std::string_view forward,
                                                 std::string_view reverse, int pair, int m,
                                                 int threePrime, std::int64_t minLength,
                                                 std::int64_t maxLength) {
    const auto f = OraclePrimerSites(record, forward, m, threePrime);
    const auto r = OraclePrimerSites(record, reverse, m, threePrime);
    std::vector<OracleProduct> out;
    OracleJoin(f, r, pair, 0, minLength, maxLength, out);
    if (forward != reverse) {
        OracleJoin(r, f, pair, 1, minLength, maxLength, out);
        OracleJoin(f, f, pair, 2, minLength, maxLength, out);
        OracleJoin(r, r, pair, 3, minLength, maxLength, out);
    }
    return out;
}

} // namespace quintrel::enginetest
