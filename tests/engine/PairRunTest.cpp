// The primer-pair run against the brute-force pairing of brute-force primer
// sites, and its outputs byte for byte.
#include "engine/PairRun.hpp"

#include "EngineTestFiles.hpp"
#include "PcrOracle.hpp"
#include "sequence/Iupac.hpp"
#include "thermo/EnergyFilePaths.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <set>
#include <sstream>

namespace quintrel {
namespace {

using enginetest::OracleProduct;
using enginetest::ScratchDir;
using enginetest::Slurp;

// Splits on tabs and keeps empty fields, so a line always yields at least one field.
std::vector<std::string> Fields(const std::string &line) {
    std::vector<std::string> fields;
    std::size_t at = 0;
    for (std::size_t tab; (tab = line.find('\t', at)) != std::string::npos; at = tab + 1)
        fields.push_back(line.substr(at, tab - at));
    fields.push_back(line.substr(at));
    return fields;
}

// Records with primer copies planted in every arrangement a PCR can use,
// mutated by up to four substitutions (3' ends included), some of them
// too far apart or too close for the length window; now and then an N.
class PlantedTargets {
public:
    // Every draw comes from rng_, so the seed together with the order of the calls fixes all
    // records and primers.
    explicit PlantedTargets(std::uint32_t seed) : rng_(seed) {}

    std::string Random(std::size_t n) {
        std::string s(n, 'A');
        for (char &c : s)
            c = "ACGT"[Uniform(0, 3)];
        return s;
    }
    // A copy of the primer: each IUPAC code one of its bases, then the
    // substitutions.
    std::string Mutated(std::string primer) {
        // A degenerate code becomes one of its bases, chosen uniformly; codes that stand for a
        // single base are left as they are.
        for (char &c : primer)
            if (const std::string_view bases = IupacBases(c); bases.size() > 1)
                c = bases[static_cast<std::size_t>(Uniform(0, static_cast<int>(bases.size()) - 1))];
        // Uniform(-3, 4) has 8 equally likely values, and the four values up to 0 give no
        // substitution, so half the copies stay intact and the rest get 1 to 4. Positions may
        // repeat, a new base may equal the old one, and each pick is 'N' one time in 13.
        for (int k = std::max(0, Uniform(-3, 4)); k > 0; --k) {
            char &c =
                primer[static_cast<std::size_t>(Uniform(0, static_cast<int>(primer.size()) - 1))];
            c = Uniform(0, 12) == 0 ? 'N' : "ACGT"[Uniform(0, 3)];
        }
        return primer;
    }
    // One record holding a few products of the pairs' primers.
    std::string Record(const std::vector<TPrimerPair> &pairs) {
        // A random 100 to 400 base lead, then 1 to 5 products. Each product is a left copy, a 0 to
        // 420 base gap, the reverse complement of a right copy and a 0 to 150 base tail. Left is
        // the reverse primer one time in four and right the forward primer one time in four, so
        // all four orientations occur.
        std::string record = Random(static_cast<std::size_t>(Uniform(100, 400)));
        for (int products = Uniform(1, 5); products > 0; --products) {
            const TPrimerPair &pair =
                pairs[static_cast<std::size_t>(Uniform(0, static_cast<int>(pairs.size()) - 1))];
            const std::string &left = Uniform(0, 3) == 0 ? pair.Reverse : pair.Forward;
            const std::string &right = Uniform(0, 3) == 0 ? pair.Forward : pair.Reverse;
            record += Mutated(left) + Random(static_cast<std::size_t>(Uniform(0, 420))) +
                      ReverseComplement(Mutated(right)) +
                      Random(static_cast<std::size_t>(Uniform(0, 150)));
        }
        return record;
    }
    int Uniform(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }
    // Keeps 'N', which Mutated can plant, and sends every other base through Partner.
    static std::string ReverseComplement(const std::string &s) {
        std::string out(s.rbegin(), s.rend());
        for (char &c : out)
            c = c == 'N' ? 'N' : enginetest::Partner(c);
        return out;
    }

private:
    std::mt19937 rng_;
};

class PairRunTest : public ::testing::Test {
protected:
    PairRunTest() {
        run_.NNFile = FindDataFile(MismatchEnergyFile);
        run_.NNInitFile = FindDataFile(MismatchInitFile);
        run_.GCutoff = 1000.0; // every site counts: the oracle knows no energies
        // Both product outputs are written into the scratch directory and overwritten by every
        // Run.
        pcr_.AmpliconFile = dir_.File("products.tsv");
        pcr_.AmpliconFasta = dir_.File("products.fa");
    }

    // Default database options: a plain target run, and the printed report is discarded.
    TPairSummary Run(const std::vector<TPrimerPair> &pairs) {
        std::ostringstream out;
        return RunPairs(pairs, run_, pcr_, TDatabaseOptions{}, out);
    }

    ScratchDir dir_;
    TKEFparameters run_;
    TPairParameters pcr_;
};

TEST_F(PairRunTest, ProductsEqualTheBruteForcePairingOfBruteForceSites) {
    PlantedTargets draw(19);
    std::vector<TPrimerPair> pairs;
    for (int i = 0; i < 3; ++i)
        pairs.push_back({"pair" + std::to_string(i), draw.Random(18 + i), draw.Random(22 - i), 0});
    // Both primers are the same, so Record plants products from a single primer.
    pairs.push_back({"one_primer", pairs[0].Forward, pairs[0].Forward, 0});
    // Degenerate primers: codes of two, three and four bases, one near a 3' end.
    pairs.push_back({"degenerate", "GTGCCAGCMGCCGCGGTAA", "GGACTACHVGGGTWTCTNAT", 0});
    std::vector<std::string> records;
    std::string fasta;
    // Records are named rec0 to rec23; the table's record name is parsed back with substr(3).
    for (int r = 0; r < 24; ++r) {
        records.push_back(draw.Record(pairs));
        fasta += ">rec" + std::to_string(r) + " planted\n" + records.back() + "\n";
    }
    run_.DNAFileList = {dir_.Write("targets.fa", fasta)};
    struct Case {
        int m, threePrime;
        std::int64_t min, max;
    };
    std::set<int> kinds, pairsFound;
    for (const Case c : {Case{0, 0, 50, 2000}, Case{1, 0, 50, 2000}, Case{2, 3, 50, 2000},
                         Case{3, 0, 120, 400}, Case{3, 3, 50, 2000}, Case{2, 0, 60, 300}}) {
        SCOPED_TRACE(testing::Message() << "m " << c.m << " 3' " << c.threePrime << " length "
                                        << c.min << "-" << c.max);
        run_.Mismatches = c.m;
        pcr_.ThreePrime = c.threePrime;
        pcr_.Window = {c.min, c.max};
        // Built in record order, with each record's products sorted, because the table must list
        // products in that same order.
        std::vector<std::pair<int, OracleProduct>> expected; // record, product
        for (std::size_t r = 0; r < records.size(); ++r) {
            std::vector<OracleProduct> products;
            for (std::size_t i = 0; i < pairs.size(); ++i)
                for (const OracleProduct &p : enginetest::OracleProducts(
                         records[r], pairs[i].Forward, pairs[i].Reverse, static_cast<int>(i), c.m,
                         c.threePrime, c.min, c.max))
                    products.push_back(p);
            std::sort(products.begin(), products.end());
            for (const OracleProduct &p : products)
                expected.emplace_back(static_cast<int>(r), p);
        }
        // One thread, two, and two searching records in pieces of 97 bases,
        // sites and products across the pieces' edges.
        std::string bytes;
        // The first configuration's two files become the reference, and the other two must match
        // them byte for byte. Pieces of 97 bases make sites and products cross piece edges.
        for (const auto &[threads, piece] : {std::pair{1, 1 << 20}, {2, 1 << 20}, {2, 97}}) {
            run_.Threads = threads;
            pcr_.PieceBases = piece;
            const TPairSummary summary = Run(pairs);
            EXPECT_EQ(summary.Records, 24);
            if (bytes.empty())
                bytes = Slurp(pcr_.AmpliconFile) + Slurp(pcr_.AmpliconFasta);
            else
                EXPECT_EQ(Slurp(pcr_.AmpliconFile) + Slurp(pcr_.AmpliconFasta), bytes);
        }
        std::istringstream table(Slurp(pcr_.AmpliconFile));
        std::string line;
        // Skips the header row.
        std::getline(table, line);
        std::vector<std::pair<int, OracleProduct>> got;
        while (std::getline(table, line)) {
            const std::vector<std::string> f = Fields(line);
            ASSERT_EQ(f.size(), 12u) << line;
            const std::string pair = f[2].substr(0, f[2].find(':'));
            // Maps a pair name back to its index in pairs: "pair0" to "pair2" by their last digit,
            // and the two named pairs to 3 and 4.
            const int index = pair == "one_primer"   ? 3
                              : pair == "degenerate" ? 4
                                                     : pair.back() - '0';
            // FF and RR products keep kinds 2 and 3; the other two orientations cannot be told
            // apart here.
            const int kind = f[2].ends_with(":FF") ? 2 : f[2].ends_with(":RR") ? 3 : -1;
            // Fields used: 1 record, 3 start, 4 end, 6 and 7 the two primers' mismatch counts.
            got.emplace_back(std::stoi(f[1].substr(3)),
                             OracleProduct{std::stoll(f[3]), std::stoll(f[4]), index, kind,
                                           std::stoi(f[6]), std::stoi(f[7])});
            // The length column must equal the inclusive span between start and end.
            EXPECT_EQ(std::stoll(f[5]), std::stoll(f[4]) - std::stoll(f[3]) + 1);
        }
        // The planted records hold every kind of product, mismatched ones too.
        for (const auto &[record, product] : expected) {
            // Gathered over all six cases and checked after the loop.
            kinds.insert(std::get<3>(product));
            pairsFound.insert(std::get<2>(product));
        }
        EXPECT_GT(expected.size(), 15u);
        // The table does not tell forward-reverse from reverse-forward: the
        // oracle's kinds 0 and 1 both read as -1.
        for (auto &[record, product] : expected)
            if (std::get<3>(product) < 2)
                std::get<3>(product) = -1;
        EXPECT_EQ(got, expected);
    }
    // All four orientations must appear, and every pair must yield a product in at least one case.
    EXPECT_EQ(kinds.size(), 4u);
    EXPECT_EQ(pairsFound.size(), pairs.size());
}

TEST_F(PairRunTest, CoverageByPairEqualsABruteForceCountPerRecord) {
    // A database whose headers carry lineages of two phyla (one record has
    // none); a record counts at the mismatches of its best product, each
    // product judged by its worse primer.
    PlantedTargets draw(23);
    std::vector<TPrimerPair> pairs;
    pairs.push_back({"plain", draw.Random(20), draw.Random(19), 0});
    pairs.push_back({"degenerate", "GTGCCAGCMGCCGCGGTAA", "GGACTACHVGGGTWTCTNAT", 0});
    const std::vector<std::string> lineages = {"Bacteria;Firmicutes", "Bacteria;Proteobacteria",
                                               ""};
    std::vector<std::string> records;
    std::string fasta;
    for (int r = 0; r < 30; ++r) {
        // Records 6, 13, 20 and 27 are random bases with nothing planted. Lineages cycle by r % 3,
        // so every third record, starting with rec2, has none.
        records.push_back(r % 7 == 6 ? draw.Random(300) : draw.Record(pairs));
        fasta += ">rec" + std::to_string(r) + " " + lineages[static_cast<std::size_t>(r % 3)] +
                 "\n" + records.back() + "\n";
    }
    TDatabaseOptions database;
    database.DatabaseFile = dir_.Write("db.fa", fasta);
    database.CoverageFile = dir_.File("coverage.tsv");
    // The oracle below is called with the same 2 and 2 and with a 50 to 2000 window, so that
    // window must be the one RunPairs uses with pcr_.Window left as constructed.
    run_.Mismatches = 2;
    pcr_.ThreePrime = 2;
    std::ostringstream out;
    RunPairs(pairs, run_, pcr_, database, out);
    // Expected rows: pair, group -> records, hit_0..hit_2.
    std::map<std::pair<std::size_t, std::string>, std::vector<int>> expected;
    for (std::size_t i = 0; i < pairs.size(); ++i)
        for (std::size_t r = 0; r < records.size(); ++r) {
            const std::string &lineage = lineages[r % 3];
            // Every record counts in "all". A record with a lineage also counts in "Bacteria" and
            // in its full lineage, so one with no lineage counts only in "all".
            std::vector<std::string> groups{"all"};
            if (!lineage.empty())
                groups.insert(groups.end(), {"Bacteria", lineage});
            // fewest is the minimum over products of the worse primer's mismatches, and -1 means
            // no product. Products with (0, 2) and (1, 1) give worse values 2 and 1, so fewest is
            // 1 and the record counts in hit_1.
            int fewest = -1;
            for (const OracleProduct &p :
                 enginetest::OracleProducts(records[r], pairs[i].Forward, pairs[i].Reverse,
                                            static_cast<int>(i), 2, 2, 50, 2000)) {
                const int worse = std::max(std::get<4>(p), std::get<5>(p));
                fewest = fewest < 0 ? worse : std::min(fewest, worse);
            }
            for (const std::string &group : groups) {
                std::vector<int> &row = expected[{i, group}];
                // The row holds records and hit_0 to hit_2. resize keeps the counts of earlier
                // records, and each record adds to at most one hit column.
                row.resize(4);
                ++row[0];
                if (fewest >= 0)
                    ++row[static_cast<std::size_t>(1 + fewest)];
            }
        }
    std::istringstream table(Slurp(database.CoverageFile));
    std::string line;
    std::getline(table, line);
    // The header must match exactly, with one hit column per allowed mismatch from 0 to 2.
    EXPECT_EQ(line, "probe_index\tprobe_name\tprobe\trank\tgroup\trecords\thit_0\thit_1\thit_2\t"
                    "covered\tcoverage");
    std::map<std::pair<std::size_t, std::string>, std::vector<int>> got;
    while (std::getline(table, line)) {
        const std::vector<std::string> f = Fields(line);
        ASSERT_EQ(f.size(), 11u) << line;
        // Keyed by probe index and group, like expected; the hit columns are fields 6 to 8.
        got[{std::stoul(f[0]), f[4]}] = {std::stoi(f[5]), std::stoi(f[6]), std::stoi(f[7]),
                                         std::stoi(f[8])};
        // The probe column joins the forward and reverse primers with '/'.
        EXPECT_EQ(f[2], pairs[std::stoul(f[0])].Forward + "/" + pairs[std::stoul(f[0])].Reverse);
    }
    EXPECT_EQ(got, expected);
    const std::pair<std::size_t, std::string> degenerateAll{1, "all"};
    EXPECT_GT(expected[degenerateAll][1], 0); // the degenerate pair amplifies without a mismatch
}

} // namespace
} // namespace quintrel
