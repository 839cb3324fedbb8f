// Tests of hybrid/SiteMismatches.
#include "hybrid/SiteMismatches.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

namespace quintrel {
namespace {

struct CompareCase {
    const char *probe;
    const char *site;
    int mismatches;
};

void PrintTo(const CompareCase &c, std::ostream *os) {
    *os << '"' << c.probe << "\" vs \"" << c.site << '"';
}

class CompareTest : public ::testing::TestWithParam<CompareCase> {};

TEST_P(CompareTest, CountsUnpairedProbePositions) {
    const CompareCase &c = GetParam();
    EXPECT_EQ(Compare(c.probe, c.site), c.mismatches) << c.probe << " vs " << c.site;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CompareTest,
    ::testing::Values(
        CompareCase{"ACGT", "ACGT", 0}, CompareCase{"AAAA", "TTTT", 0},
        CompareCase{"AAAA", "TTGT", 1}, CompareCase{"AXA", "TTT", 3},
        CompareCase{"AAA", "TTTX", 3}, // X beyond the faced part still counts
        CompareCase{"", "", 0}, CompareCase{"acgt", "ACGT", 0}, // probe case plays no part
        CompareCase{"ACGT", "acgt", 4},   // site letters pair only in upper case
        CompareCase{"ACGN", "NCGT", 1},   // a site N pairs with nothing
        CompareCase{"NRYB", "GATC", 0},   // N, R = A/G, Y = C/T, B = C/G/T all pair here
        CompareCase{"NRYB", "TATC", 1},   // B stands for no A: it cannot face a T
        CompareCase{"nrYb", "GGTC", 0},   // codes in either case
        CompareCase{"SWKM", "KTAG", 2},   // K = G/T cannot face a T; a site code pairs with nothing
        CompareCase{"AAAA", "TTTTGG", 0}, // characters past the probe length play no part
        CompareCase{"AACC", "GG", 2},     // a short site: unfaced positions are mismatches
        CompareCase{"AAAA", "", 4}));

} // namespace
} // namespace quintrel

namespace quintrel {
namespace {

// The bases each probe letter stands for, either case; "" for none.
std::string_view Stands(char c) {
    static const std::pair<char, std::string_view> kCodes[] = {
        {'A', "A"},   {'C', "C"},   {'G', "G"},   {'T', "T"},   {'R', "AG"},
        {'Y', "CT"},  {'S', "CG"},  {'W', "AT"},  {'K', "GT"},  {'M', "AC"},
        {'B', "CGT"}, {'D', "AGT"}, {'H', "ACT"}, {'V', "ACG"}, {'N', "ACGT"}};
    const char upper = c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
    for (const auto &[code, bases] : kCodes)
        if (code == upper)
            return bases;
    return "";
}

// Straight transcription of the rule, position by position.
std::int32_t ReferenceCompare(const std::string &probe, const std::string &site) {
    if (probe.find('X') != std::string::npos || site.find('X') != std::string::npos)
        return static_cast<std::int32_t>(probe.size());
    const std::size_t len = probe.size();
    std::int32_t match = 0;
    for (std::size_t i = 0; i < len; ++i) {
        if (len - 1 - i >= site.size())
            continue; // faces nothing
        const char s = site[len - 1 - i];
        const char partner = s == 'A' ? 'T' : s == 'T' ? 'A' : s == 'G' ? 'C' : s == 'C' ? 'G' : 0;
        if (partner != 0 && Stands(probe[i]).find(partner) != std::string_view::npos)
            ++match;
    }
    return static_cast<std::int32_t>(len) - match;
}

// Long probes go through the 16-base blocks; lengths around the block size,
// odd letters, IUPAC codes in either case and "X" at every kind of place must
// give the rule's count.
TEST(CompareLong, AgreesWithThePlainRule) {
    std::uint32_t state = 12345;
    auto next = [&state](std::uint32_t bound) {
        state = state * 1664525u + 1013904223u;
        return (state >> 8) % bound;
    };
    const char letters[] = "ACGTACGTACGTACGTacgNX-RYSWKMBDHVnrykt";
    for (int round = 0; round < 4000; ++round) {
        const std::size_t len = next(50);
        const std::size_t siteLen = next(4) == 0 ? next(60) : len;
        const bool rareLetters = next(3) == 0;
        std::string probe, site;
        for (std::size_t i = 0; i < len; ++i)
            probe += letters[next(rareLetters ? 37 : 16)];
        for (std::size_t i = 0; i < siteLen; ++i)
            site += letters[next(rareLetters ? 22 : 16)];
        ASSERT_EQ(Compare(probe, site), ReferenceCompare(probe, site)) << probe << " / " << site;
    }
}

// The prepared probe must count as Compare does for every probe length
// around the blocks and past the partner table, and for sites shorter,
// longer and equal. The strings are exactly as long as their text, so the
// sanitizer build catches a block read past a site's end.
TEST(ProbePartners, CountsAsCompare) {
    std::uint32_t state = 777;
    auto next = [&state](std::uint32_t bound) {
        state = state * 1664525u + 1013904223u;
        return (state >> 8) % bound;
    };
    const char letters[] = "ACGTACGTACGTACGTacgNX-RYSWKMBDHVnrykt";
    for (std::size_t len = 0; len <= ProbePartners::kMaxLength + 6; ++len) {
        for (int round = 0; round < 60; ++round) {
            const bool rareLetters = next(4) == 0;
            std::string probe;
            for (std::size_t i = 0; i < len; ++i)
                probe += letters[next(rareLetters ? 37 : 16)];
            const ProbePartners partners(probe);
            const std::size_t siteLen = next(3) == 0 ? next(80) : len;
            std::string site;
            for (std::size_t i = 0; i < siteLen; ++i)
                site += letters[next(rareLetters ? 22 : 16)];
            const auto heap = std::make_unique<char[]>(site.size());
            std::copy(site.begin(), site.end(), heap.get());
            ASSERT_EQ(partners.Mismatches(std::string_view(heap.get(), site.size())),
                      Compare(probe, site))
                << probe << " / " << site;
        }
    }
}

TEST(CompareLong, BlocksOfSixteen) {
    const std::string probe = "ACGTTGCAACGTTGCAACGTTGCAACGTTGCAAC"; // 34 bases
    std::string site(probe.rbegin(), probe.rend());
    for (char &c : site)
        c = c == 'A' ? 'T' : c == 'T' ? 'A' : c == 'G' ? 'C' : 'G';
    EXPECT_EQ(Compare(probe, site), 0);
    std::string oneOff = site;
    oneOff[20] = 'N';
    EXPECT_EQ(Compare(probe, oneOff), 1);
    std::string withX = site + "AAAAX"; // beyond the faced part, still counts
    EXPECT_EQ(Compare(probe, withX), 34);
    EXPECT_EQ(Compare(probe, site.substr(0, 20)), 14); // 14 probe bases face nothing
}

} // namespace
} // namespace quintrel
