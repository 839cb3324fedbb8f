// With every site under the energy cutoff and the "at most m mismatches"
// rule, the results file must list exactly the sites a brute-force scan
// finds, on each strand, with the right positions and partner strands.
#include "BruteForceOracle.hpp"
#include "EngineTestFiles.hpp"
#include "engine/RunDriver.hpp"
#include "engine/SeedSearch.hpp"
#include "text/TextUtils.hpp"
#include "thermo/EnergyFilePaths.hpp"

#include <gtest/gtest.h>

#include <map>
#include <sstream>

namespace quintrel {
namespace {

using enginetest::SiteSet;

// One-record FASTA slice of a target that every test in this file searches.
const std::string kSlice = std::string(QUINTREL_TEST_DIR) + "/engine/data/lambda_slice.fa";

// Starts at the first newline, which skips the header line, and joins the remaining lines into one
// sequence. It reads only a single record. A file without a newline gives an empty sequence,
// because find returns npos.
std::string LoadSlice() {
    const std::string text = enginetest::Slurp(kSlice);
    std::string seq;
    for (std::size_t i = text.find('\n'); i < text.size(); ++i)
        if (text[i] != '\n')
            seq.push_back(text[i]);
    return seq;
}

// Sites of each probe index in a one-target results file, checking on the
// way that every site sequence is the target strand the probe pairs with.
std::map<int, SiteSet> ParseSites(const std::string &results, const std::string &target,
                                  const TProbes &probes, int m) {
    std::map<int, SiteSet> sites;
    std::istringstream in(results);
    std::string line;
    const auto n = static_cast<std::int32_t>(target.size());
    while (std::getline(in, line)) {
        // Only lines with backslashes hold sites; the header lines are skipped.
        if (line.find('\\') == std::string::npos)
            continue;
        // Fields in order: site count, probe index, probe sequence, then three fields per site.
        // The first of the three is position plus strand letter, the second is the site sequence,
        // and the third is not checked here.
        const TArrayData f = GetDataFromLine(line, "\\", false);
        const int index = std::stoi(f[1]);
        const std::string &probe = probes[static_cast<std::size_t>(index)];
        EXPECT_EQ(f[2], probe);
        // The field count must match the stated site count exactly, for example 9 fields for 2
        // sites.
        EXPECT_EQ(f.size(), 3 + 3 * std::stoul(f[0])) << line;
        const auto len = static_cast<std::int32_t>(probe.size());
        // g + 2 < size makes sure every triple is complete before it is read.
        for (std::size_t g = 3; g + 2 < f.size(); g += 3) {
            // The strand letter is the last character of the position field: "101d" gives strand d
            // at position 101.
            const char strand = f[g].back();
            const std::int32_t pos = std::stoi(f[g].substr(0, f[g].size() - 1));
            // On strand d the position is the 1-based start. Otherwise it counts from the far end.
            // With n = 100, len = 20 and pos = 1, start = 100 - 1 - 20 + 2 = 81, so the section is
            // bases 81 to 100.
            const std::int32_t start = strand == 'd' ? pos : n - pos - len + 2;
            const std::string section =
                target.substr(static_cast<std::size_t>(start - 1), static_cast<std::size_t>(len));
            // On strand d the reported sequence is the reverse complement of the target section,
            // which is the strand the probe pairs with. On the other strand it is the section
            // itself.
            EXPECT_EQ(f[g + 1], strand == 'd' ? enginetest::ReverseComplement(section) : section);
            EXPECT_LE(Compare(probe, f[g + 1]), m);
            // emplace returns false for a position and strand already seen, which catches the same
            // site reported twice.
            EXPECT_TRUE(sites[index].emplace(pos, strand).second) << "site twice: " << line;
        }
    }
    return sites;
}

TEST(KefExactnessTest, ReportsExactlyTheBruteForceSites) {
    const std::string target = LoadSlice();
    enginetest::ScratchDir dir;
    // A fixed seed gives the same probes on every run.
    enginetest::ProbeDrawer drawer(target, 1871);
    int sitesSeen = 0;
    for (int m = 0; m <= 3; ++m) {
        TProbes probes;
        std::string probeText;
        for (int k = 0; k < 30; ++k) {
            probes.push_back(drawer.Draw(drawer.Uniform(12, 60), m + 1));
            probeText += probes.back() + "\n";
        }
        TKEFparameters p;
        p.DNAFileList = {kSlice};
        p.ProbeFile = dir.Write("probes.txt", probeText);
        p.ProbesCount = static_cast<std::int32_t>(probes.size());
        p.NNFile = FindDataFile(MismatchEnergyFile);
        p.NNInitFile = FindDataFile(MismatchInitFile);
        p.Mismatches = m;
        // A cutoff of 1000 lets no energy exclude a site, and minorequal keeps every site with at
        // most m mismatches. The reported set should then equal the brute-force set.
        p.GCutoff = 1000.0;
        p.Allowed = TAllowed::minorequal;
        p.ResultsFile = dir.File("results.kef");
        // The same parameters are run in both forms, on one thread and on three. Each run
        // overwrites results.kef before it is parsed.
        for (const auto &[draft, threads] :
             {std::pair{false, 1}, std::pair{true, 1}, std::pair{false, 3}, std::pair{true, 3}}) {
            std::ostringstream progress;
            p.Threads = threads;
            (draft ? RunKefDraft : RunKef)(probes, p, progress);
            std::map<int, SiteSet> found =
                ParseSites(enginetest::Slurp(p.ResultsFile), target, probes, m);
            for (std::size_t i = 0; i < probes.size(); ++i) {
                const SiteSet expected = enginetest::BruteForceSites(target, probes[i], m);
                // A probe with no reported sites gets an empty set from operator[], so it must
                // also have none by brute force.
                EXPECT_EQ(found[static_cast<int>(i)], expected)
                    << (draft ? "draft, " : "") << threads << " threads, m = " << m << ", probe "
                    << probes[i];
                sitesSeen += static_cast<int>(expected.size());
            }
        }
    }
    // Makes sure the comparisons above were not passed with almost no sites.
    EXPECT_GT(sitesSeen, 100);
}

// A probe drawn from the target with `codes` of its letters turned into
// IUPAC codes, mostly codes that still hold the base they replace; now and
// then the whole probe in lower case.
std::string DegenerateProbe(enginetest::ProbeDrawer &drawer, std::string probe, int codes) {
    // 11 codes, indexed 0 to 10 by Uniform(0, 10) below.
    constexpr std::string_view kCodes = "RYSWKMBDHVN";
    for (int k = 0; k < codes; ++k) {
        // A random position in the probe; the same position may be picked more than once.
        char &c = probe[static_cast<std::size_t>(drawer.Uniform(0, int(probe.size()) - 1))];
        char code = 'N';
        // Up to 8 tries to draw a code whose bases include the letter it replaces. A draw of 0
        // from Uniform(0, 4) also ends the search, so some codes do not hold that base. The eighth
        // draw is always kept.
        for (int tries = 0; tries < 8; ++tries) {
            code = kCodes[static_cast<std::size_t>(drawer.Uniform(0, 10))];
            if (enginetest::Stands(code).find(c) != std::string_view::npos || tries == 7 ||
                drawer.Uniform(0, 4) == 0)
                break;
        }
        c = code;
    }
    // Shifts every letter by the distance from upper to lower case; all probe letters here are
    // upper case.
    if (drawer.Uniform(0, 5) == 0)
        for (char &c : probe)
            c = static_cast<char>(c - 'A' + 'a');
    return probe;
}

// Degenerate probes of up to 7 codes, and two with runs of N too long to
// seed (searched start by start), at m = 0..3, both forms, 1 and 3 threads.
TEST(KefExactnessTest, DegenerateProbesReportExactlyTheBruteForceSites) {
    const std::string target = LoadSlice();
    enginetest::ScratchDir dir;
    enginetest::ProbeDrawer drawer(target, 2718);
    int sitesSeen = 0;
    for (int m = 0; m <= 3; ++m) {
        TProbes probes;
        std::string probeText;
        for (int k = 0; k < 24; ++k) {
            probes.push_back(DegenerateProbe(drawer, drawer.Draw(drawer.Uniform(14, 40), m + 1),
                                             drawer.Uniform(1, 7)));
            probeText += probes.back() + "\n";
        }
        // These two fixed probes have N runs too long to seed, so their progress output must say
        // they are searched start by start.
        for (const char *scanned : {"GGCGNNNNNNNNTGCAGAT", "CNNNNNNGGTNNNNNNNNCCA"}) {
            probes.emplace_back(scanned);
            probeText += probes.back() + "\n";
        }
        TKEFparameters p;
        p.DNAFileList = {kSlice};
        p.ProbeFile = dir.Write("probes.txt", probeText);
        p.ProbesCount = static_cast<std::int32_t>(probes.size());
        p.NNFile = FindDataFile(MismatchEnergyFile);
        p.NNInitFile = FindDataFile(MismatchInitFile);
        p.Mismatches = m;
        p.GCutoff = 1000.0;
        p.Allowed = TAllowed::minorequal;
        p.ResultsFile = dir.File("results.kef");
        // Only two of the four combinations are run: the full form on one thread and the draft on
        // three.
        for (const auto &[draft, threads] : {std::pair{false, 1}, std::pair{true, 3}}) {
            std::ostringstream progress;
            p.Threads = threads;
            (draft ? RunKefDraft : RunKef)(probes, p, progress);
            EXPECT_NE(progress.str().find("is searched start by start"), std::string::npos);
            std::map<int, SiteSet> found =
                ParseSites(enginetest::Slurp(p.ResultsFile), target, probes, m);
            for (std::size_t i = 0; i < probes.size(); ++i) {
                const SiteSet expected = enginetest::BruteForceSites(target, probes[i], m);
                EXPECT_EQ(found[static_cast<int>(i)], expected)
                    << (draft ? "draft, " : "") << threads << " threads, m = " << m << ", probe "
                    << probes[i];
                sitesSeen += static_cast<int>(expected.size());
            }
        }
    }
    // Makes sure the comparisons above were not passed with almost no sites.
    EXPECT_GT(sitesSeen, 100);
}

} // namespace
} // namespace quintrel
