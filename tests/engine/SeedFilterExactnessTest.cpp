// The word-vote filter must be lossless for substitutions: its candidates,
// kept when they have at most m mismatches, are exactly the brute-force sites.
#include "BruteForceOracle.hpp"
#include "EngineTestFiles.hpp"
#include "engine/RunDriver.hpp"
#include "engine/SeedSearch.hpp"

#include <gtest/gtest.h>

namespace quintrel {
namespace {

using enginetest::SiteSet;

// Skips the header by starting at its first newline and joins the remaining lines into one
// sequence; text with no newline gives an empty sequence.
std::string LoadSlice() {
    const std::string text =
        enginetest::Slurp(std::string(QUINTREL_TEST_DIR) + "/engine/data/lambda_slice.fa");
    std::string seq;
    for (std::size_t i = text.find('\n'); i < text.size(); ++i)
        if (text[i] != '\n')
            seq.push_back(text[i]);
    return seq;
}

SiteSet FilteredCandidates(const std::string &target, const std::string &probe, int m,
                           TLookupTable &table) {
    const auto len = static_cast<std::int32_t>(probe.size());
    const std::int32_t w = CalculateWordSize(len, m);
    THashTablaclass d(1), c(1);
    TSitesList sites;
    HashProbe(d, c, static_cast<std::int32_t>(target.size() / 220), probe, w, table,
              static_cast<std::int32_t>(target.size()), CalculateHitCutoff(len, w, m),
              TStrand::tsboth, sites);
    SiteSet out;
    for (sites.First(); sites.Status() != linked::TStatus::EOL; sites.Next()) {
        const TSite s = sites.GetSite();
        const bool direct = s.Strand == TStrand::tsDirect;
        // The partner strand the probe pairs with, 5'->3'.
        const std::int32_t start =
            direct ? s.Position : static_cast<std::int32_t>(target.size()) - s.Position - len + 2;
        std::string section =
            target.substr(static_cast<std::size_t>(start - 1), static_cast<std::size_t>(len));
        const std::string partner = direct ? GetComplement(section) : section;
        // Each candidate must be new, so duplicates fail the test instead of being merged quietly
        // by the set.
        const bool fresh = out.emplace(s.Position, direct ? 'd' : 'c').second;
        EXPECT_TRUE(fresh) << "candidate reported twice: " << s.Position;
        // Candidates beyond m mismatches are dropped, so the result can equal the brute-force set
        // exactly.
        if (Compare(probe, partner) > m)
            out.erase({s.Position, direct ? 'd' : 'c'});
    }
    return out;
}

TEST(SeedFilterExactnessTest, CandidatesCoverEveryBruteForceSite) {
    const std::string target = LoadSlice();
    ASSERT_EQ(target.size(), 20000u);
    enginetest::ProbeDrawer drawer(target, 20261212);
    int sitesSeen = 0;
    for (int m = 0; m <= 3; ++m) {
        for (int k = 0; k < 25; ++k) {
            const int len = drawer.Uniform(12, 60);
            // Each probe gets up to m + 1 changes, so some of them have no site within m
            // mismatches.
            const std::string probe = drawer.Draw(len, m + 1);
            const std::int32_t w = CalculateWordSize(len, m);
            // The table is rebuilt for every probe because the word size depends on both the probe
            // length and m.
            TLookupTable table(GetNumChains(w));
            MakeLookupTable(target, w, table);
            const SiteSet expected = enginetest::BruteForceSites(target, probe, m);
            EXPECT_EQ(FilteredCandidates(target, probe, m, table), expected)
                << "m = " << m << ", probe " << probe;
            sitesSeen += static_cast<int>(expected.size());
        }
    }
    // Guards against passing only because nothing was ever found.
    EXPECT_GT(sitesSeen, 50); // the draw does hit the target
}

} // namespace
} // namespace quintrel
