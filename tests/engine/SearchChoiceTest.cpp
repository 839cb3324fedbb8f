// Whichever search the run takes, its files are the same bytes; and the
// choice falls on the part seeds only where they pay: many probes on a long
// record, with indexes that fit the memory bound.
#include "engine/SearchChoice.hpp"

#include "BruteForceOracle.hpp"
#include "EngineTestFiles.hpp"
#include "engine/RunDriver.hpp"
#include "engine/SeedSearch.hpp"
#include "thermo/EnergyFilePaths.hpp"

#include <gtest/gtest.h>

#include <sstream>
#include <tuple>

namespace quintrel {
namespace {

using enginetest::ScratchDir;
using enginetest::Slurp;

const std::string kData = std::string(QUINTREL_TEST_DIR) + "/engine/data/";

TGroupProfile Profile(std::size_t probes, std::int32_t length, std::int32_t m) {
    TGroupProfile g;
    g.WordSize = CalculateWordSize(length, m);
    g.Mismatches = m;
    g.PartsPossible = true;
    g.Lengths[length] = probes;
    return g;
}

TEST(SearchChoiceTest, PartSeedsWhereTheyPay) {
    struct Case {
        std::size_t probes;
        std::int32_t length, m;
        std::size_t target;
        bool parts;
    };
    const Case cases[] = {
        {100000, 20, 2, 5000000, true}, // a probe pool on a bacterial genome
        {100000, 25, 3, 5000000, true}, {100, 20, 2, 1500, false}, // a few probes on a short record
        {1, 20, 10, 5000000, false}, // m + 2 parts of one base select nothing
        {20, 20, 2, 5000000, false}, // too few probes to pay for the indexes
    };
    for (const Case &c : cases)
        EXPECT_EQ(
            SearchByParts(Profile(c.probes, c.length, c.m), c.target, TSearchPath::automatic, 2),
            c.parts)
            << c.probes << " x " << c.length << " nt, m = " << c.m << ", " << c.target << " bases";
    TGroupProfile g = Profile(100000, 20, 2);
    EXPECT_FALSE(SearchByParts(g, 5000000, TSearchPath::votes, 2));
    g.PartsPossible = false;
    EXPECT_FALSE(SearchByParts(g, 5000000, TSearchPath::parts, 2));
    // Many shapes on a long record: beyond the memory bound.
    TGroupProfile wide = Profile(100000, 200, 12);
    EXPECT_FALSE(SearchByParts(wide, 50000000, TSearchPath::automatic, 2));
}

// Probes for a run: drawn from the slice with up to m + 1 changes, of many
// lengths, some with a non-base, one sentinel, one empty line.
std::string ProbeText(int m) {
    std::string slice = Slurp(kData + "lambda_slice.fa");
    slice.erase(0, slice.find('\n'));
    std::erase(slice, '\n');
    enginetest::ProbeDrawer drawer(slice, 99 + m);
    std::string text;
    for (int k = 0; k < 80; ++k) {
        std::string probe = drawer.Draw(drawer.Uniform(m + 2, 45), m + 1);
        if (k % 17 == 5)
            probe[probe.size() / 2] = 'N';
        text += probe + "\n";
    }
    return text + "XACGTACGTAC\n\n";
}

TEST(SearchChoiceTest, BothSearchesWriteTheSameBytesAtEveryThreadCount) {
    ScratchDir dir;
    for (const auto &[m, storage, allowed] :
         {std::tuple{2, TResultStorage::rsAllSites, TAllowed::minorequal},
          std::tuple{3, TResultStorage::rsMoreStableSite, TAllowed::onlydefined},
          std::tuple{0, TResultStorage::rsAllSites, TAllowed::minorequal}}) {
        TKEFparameters p;
        p.DNAFileList = {kData + "lambda_slice.fa", kData + "multi_record.fa"};
        p.ProbeFile = dir.Write("probes.txt", ProbeText(m));
        p.NNFile = FindDataFile(MismatchEnergyFile);
        p.NNInitFile = FindDataFile(MismatchInitFile);
        p.Mismatches = m;
        p.GCutoff = 1000.0;
        p.Allowed = allowed;
        p.ResultStorage = storage;
        TProbes probes;
        ReadProbes(p, probes);
        for (bool draft : {false, true}) {
            std::string expected;
            for (const auto &[path, threads] :
                 {std::pair{TSearchPath::votes, 1}, std::pair{TSearchPath::parts, 1},
                  std::pair{TSearchPath::parts, 2}, std::pair{TSearchPath::parts, 3}}) {
                p.Search = path;
                p.Threads = threads;
                p.ResultsFile = dir.File("results.kef");
                p.SitesFile = draft ? "" : dir.File("sites.tsv");
                p.BedFile = draft ? "" : dir.File("sites.bed");
                std::ostringstream out;
                (draft ? RunKefDraft : RunKef)(probes, p, out);
                std::string written = out.str() + Slurp(p.ResultsFile);
                if (!draft)
                    written += Slurp(p.SitesFile) + Slurp(p.BedFile);
                if (expected.empty())
                    expected = written;
                else
                    EXPECT_EQ(written, expected)
                        << "m = " << m << (draft ? ", draft" : "") << ", " << threads << " threads";
            }
            EXPECT_GT(std::count(expected.begin(), expected.end(), '\n'), 30);
        }
    }
}

} // namespace
} // namespace quintrel
