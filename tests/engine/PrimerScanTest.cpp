// The primer scan against a base-by-base comparison of every window: primers
// of one to several 16-base chunks, sites at the very start and end of the
// bases, letters that pair with nothing, and runs of starts cut anywhere.
#include "engine/PrimerScan.hpp"

#include "PcrOracle.hpp"
#include "sequence/Iupac.hpp"

#include <gtest/gtest.h>

#include <random>
#include <tuple>

namespace quintrel {
namespace {

using Site = std::tuple<std::int64_t, bool, std::uint32_t, std::int32_t>; // start, plus, primer, m

// A record of random bases with copies of the primers (either strand, each
// code one of its bases, a few substitutions) planted at its two ends and
// between (the scan reading them in runs of several hundred bases), and now
// and then a letter that is no base: N, a gap, lower case.
std::string PlantedRecord(const std::vector<std::string> &primers, std::mt19937 &rng) {
    const auto uniform = [&rng](int lo, int hi) {
        return std::uniform_int_distribution<int>(lo, hi)(rng);
    };
    const auto random = [&](int n) {
        std::string s;
        for (int i = 0; i < n; ++i)
            s += "ACGTACGTACGTACGTACGTNn-a"[uniform(0, 23)];
        return s;
    };
    const auto copy = [&] {
        std::string s = primers[static_cast<std::size_t>(uniform(0, int(primers.size()) - 1))];
        for (char &c : s)
            if (const std::string_view bases = IupacBases(c); bases.size() > 1)
                c = bases[static_cast<std::size_t>(uniform(0, int(bases.size()) - 1))];
        for (int k = uniform(-2, 3); k > 0; --k)
            s[static_cast<std::size_t>(uniform(0, int(s.size()) - 1))] = "ACGTN"[uniform(0, 4)];
        return uniform(0, 1) ? s : enginetest::ReverseComplement(s);
    };
    std::string record = copy();
    for (int i = uniform(1, 4); i > 0; --i)
        record += random(uniform(0, 300)) + copy();
    return record + copy();
}

std::vector<Site> OracleSites(const std::string &record, const std::vector<std::string> &primers,
                              int m, int threePrime, std::int64_t from, std::int64_t to) {
    std::vector<Site> sites;
    for (std::uint32_t p = 0; p < primers.size(); ++p) {
        if (static_cast<int>(primers[p].size()) <= m)
            continue;
        for (const auto &s : enginetest::OraclePrimerSites(record, primers[p], m, threePrime))
            if (s.start - 1 >= from && s.start - 1 < to)
                sites.emplace_back(s.start - 1, s.plus, p, s.mismatches);
    }
    std::sort(sites.begin(), sites.end(), [](const Site &a, const Site &b) {
        return std::tuple(std::get<0>(a), !std::get<1>(a), std::get<2>(a)) <
               std::tuple(std::get<0>(b), !std::get<1>(b), std::get<2>(b));
    });
    return sites;
}

TEST(PrimerScanTest, FindsWhatAComparisonOfEveryWindowFinds) {
    // 8 bases: one chunk, keys of one or two bases at m 3; 19 and 20: two
    // chunks, degenerate, one with an N; 37 and 70: three and five chunks.
    const std::vector<std::string> primers = {
        "ACGTTGCA", "GTGCCAGCMGCCGCGGTAA", "GGACTACHVGGGTWTCTNAT",
        "AGAGTTTGATCMTGGCTCAGATTGAACGCTGGCGGCA",
        "TACGGYTACCTTGTTACGACTTCACCCCAGTCATGAATCACAAAGTGGTAAGCGCCCTCCCGAAGGTTAA"};
    std::mt19937 rng(7);
    std::vector<std::string> records;
    for (int r = 0; r < 40; ++r)
        records.push_back(PlantedRecord(primers, rng));
    std::size_t found = 0;
    // A table of at most 300 seeds codes fewer bases than most keys hold,
    // and at m 12 the keys are so many and short that the table does too.
    for (const auto &[m, threePrime, maxSeeds] :
         {std::tuple{0, 0, TPrimerScan::kMaxSeeds}, {1, 3, TPrimerScan::kMaxSeeds},
          {2, 0, TPrimerScan::kMaxSeeds}, {2, 3, TPrimerScan::kMaxSeeds},
          {3, 5, TPrimerScan::kMaxSeeds}, {12, 2, TPrimerScan::kMaxSeeds}, {1, 0, 300ul},
          {2, 3, 300ul}}) {
        SCOPED_TRACE(testing::Message() << "m " << m << " 3' " << threePrime << " seeds "
                                        << maxSeeds);
        std::vector<bool> wanted; // a primer no longer than m has no seed word
        for (const std::string &primer : primers)
            wanted.push_back(static_cast<int>(primer.size()) > m);
        const TPrimerScan scan(primers, wanted, m, threePrime, maxSeeds);
        for (const std::string &record : records) {
            const auto n = static_cast<std::int64_t>(record.size());
            for (const auto &[from, to] : {std::pair<std::int64_t, std::int64_t>{0, n},
                                           {0, n / 3}, {n / 3, n - 5}, {n - 5, n + 10}}) {
                std::vector<TScanSite> raw;
                scan.Scan(record, from, to, raw);
                std::vector<Site> got;
                for (const TScanSite &s : raw)
                    got.emplace_back(s.Start, s.Plus, s.Primer, s.Mismatches);
                EXPECT_EQ(got, OracleSites(record, primers, m, threePrime, from, to))
                    << record << " from " << from << " to " << to;
                found += got.size();
            }
        }
    }
    EXPECT_GT(found, 400u);
}

} // namespace
} // namespace quintrel
