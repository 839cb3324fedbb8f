// The database run: coverage rows against a brute-force count per record,
// lineages from headers and from a map, both search paths and any thread
// count giving the same bytes, a one-record database giving the bytes of
// the same file as a target, and the inputs that are refused.
#include "engine/DatabaseRun.hpp"

#include "BruteForceOracle.hpp"
#include "EngineTestFiles.hpp"
#include "text/Errors.hpp"
#include "text/TextUtils.hpp"
#include "thermo/EnergyFilePaths.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>
#include <sstream>

namespace quintrel {
namespace {

using enginetest::ScratchDir;
using enginetest::Slurp;

// Reads the lambda FASTA file as one record: the first getline drops the header line, and the loop
// joins the remaining lines, which getline hands back without their line breaks.
std::string LambdaBases() {
    std::istringstream in(Slurp(std::string(QUINTREL_TEST_DIR) + "/engine/data/lambda_2k.fa"));
    std::string line, bases;
    std::getline(in, line);
    while (std::getline(in, line))
        bases += line;
    return bases;
}

// One record of the test database: its header after ">", its bases, and the
// lineage fields the run must give it.
struct TRecord {
    // The text after ">"; the record id is its first word, which the taxonomy-map test keeps alone
    // by cutting at the first space.
    std::string Header;
    std::string Bases;
    // The trimmed lineage fields the run is expected to give this record; an empty vector means
    // the record should count only in the "all" group.
    std::vector<std::string> Lineage;
};

// Records with lineages in their headers (blanks and empty fields to trim),
// a repeated id, records shorter than a probe, N and other letters, a record
// without a lineage and one without bases.
std::vector<TRecord> Records() {
    const std::string lambda = LambdaBases();
    // Takes 400 bases from offset 600. It puts N and the ambiguity letter R side by side and
    // changes base 120 to a different base: A becomes C, and any other base becomes A.
    std::string mutated = lambda.substr(600, 400);
    mutated[50] = 'N';
    mutated[51] = 'R';
    mutated[120] = mutated[120] == 'A' ? 'C' : 'A';
    // Both r1 entries share an id but carry different lineages, so records are told apart by their
    // position. "plain" has no ';' in its header and is expected to have no lineage. "empty" has a
    // lineage but no bases.
    return {
        {"r1 Bacteria;Proteobacteria;Gamma",
         lambda.substr(0, 500),
         {"Bacteria", "Proteobacteria", "Gamma"}},
        {"r2 Bacteria; Proteobacteria ;Alpha;;", mutated, {"Bacteria", "Proteobacteria", "Alpha"}},
        {"r3 Bacteria;Firmicutes",
         enginetest::ReverseComplement(lambda.substr(300, 700)),
         {"Bacteria", "Firmicutes"}},
        {"r1 Archaea;Eury", lambda.substr(1000, 600), {"Archaea", "Eury"}},
        {"short Bacteria;Firmicutes", "ACGTACGTAC", {"Bacteria", "Firmicutes"}},
        {"plain a record without a lineage", lambda.substr(1500, 500) + "NNNNXYZ", {}},
        {"empty Bacteria;Proteobacteria", "", {"Bacteria", "Proteobacteria"}},
    };
}

// Writes every record under its header, with the bases wrapped at 60 per line. For example, 500
// bases give eight lines of 60 and one of 20, and a record with no bases gets only its header
// line.
std::string Fasta(const std::vector<TRecord> &records) {
    std::string text;
    for (const TRecord &r : records) {
        text += ">" + r.Header + "\n";
        for (std::size_t i = 0; i < r.Bases.size(); i += 60)
            text += r.Bases.substr(i, 60) + "\n";
    }
    return text;
}

// The fewest mismatches of the probe in the record on either strand, m + 1
// when it does not pair with at most m; found base by base.
int Fewest(const std::string &record, const std::string &probe, int m) {
    // Tries k = 0, 1, …, m and returns the first k at which the brute-force search finds any site.
    // For m = 2 and a probe that only pairs with one mismatch, k = 0 finds nothing and k = 1
    // returns 1.
    for (int k = 0; k <= m; ++k)
        if (!enginetest::BruteForceSites(record, probe, k).empty())
            return k;
    return m + 1;
}

// The coverage table built here from the lineages the records must have.
std::string ExpectedCoverage(const std::vector<TRecord> &records,
                             const std::vector<std::string> &probes, int m) {
    // Groups are keyed by (rank, name), and std::map sorts by rank and then by name, so rows come
    // out as "all" at rank 0 followed by each rank's names in byte order. This is the order the
    // coverage file is compared against. A group exists only once a record has joined it, so its
    // member count is never zero.
    std::map<std::pair<int, std::string>, std::vector<std::size_t>> groups;
    for (std::size_t r = 0; r < records.size(); ++r) {
        // Every record joins "all", including those with no lineage and the one with no bases.
        groups[{0, "all"}].push_back(r);
        std::string name;
        // Each prefix of the lineage is a group one rank deeper. For example,
        // Bacteria;Proteobacteria;Gamma joins "Bacteria" at rank 1, "Bacteria;Proteobacteria" at
        // rank 2, and the full name at rank 3.
        for (std::size_t f = 0; f < records[r].Lineage.size(); ++f) {
            if (f > 0)
                name += ';';
            name += records[r].Lineage[f];
            groups[{static_cast<int>(f + 1), name}].push_back(r);
        }
    }
    std::string text = "probe_index\tprobe_name\tprobe\trank\tgroup\trecords";
    // There is one hit column for each mismatch count from 0 to m; for m = 2 these are hit_0,
    // hit_1 and hit_2.
    for (int k = 0; k <= m; ++k)
        text += "\thit_" + std::to_string(k);
    text += "\tcovered\tcoverage\n";
    for (std::size_t p = 0; p < probes.size(); ++p)
        for (const auto &[key, members] : groups) {
            // hits[k] counts the members whose fewest mismatches are exactly k. covered counts the
            // members with any k ≤ m, so it equals the sum of hits.
            std::vector<int> hits(static_cast<std::size_t>(m) + 1, 0);
            int covered = 0;
            for (std::size_t r : members) {
                const int k = Fewest(records[r].Bases, probes[p], m);
                if (k <= m)
                    ++hits[static_cast<std::size_t>(k)], ++covered;
            }
            // The probe name "P" plus the index matches the names SetUp writes to the probe file.
            text += std::to_string(p) + "\tP" + std::to_string(p) + "\t" + probes[p] + "\t" +
                    std::to_string(key.first) + "\t" + key.second + "\t" +
                    std::to_string(members.size());
            for (int h : hits)
                text.append(1, '\t').append(std::to_string(h));
            text.append(1, '\t').append(std::to_string(covered)).append(1, '\t');
            // Coverage is covered over group size to four decimals; for example, 2 of 3 records
            // gives 0.6667.
            text += FormatReal("%.4f", static_cast<double>(covered) / members.size()) + "\n";
        }
    return text;
}

class DatabaseRunTest : public ::testing::Test {
protected:
    // Each test begins with ten probes drawn from lambda and the energy files located, so the
    // fixture's parameters can be run as they stand.
    void SetUp() override {
        p_.NNFile = FindDataFile(MismatchEnergyFile);
        p_.NNInitFile = FindDataFile(MismatchInitFile);
        // The GCutoff of 1000 means only the mismatch limit decides which sites count.
        p_.GCutoff = 1000.0; // every site the mismatches allow is kept
        const std::string lambda = LambdaBases();
        // The drawer gets a fixed 5, and each of the ten probes gets a length from Uniform(15,
        // 24).
        enginetest::ProbeDrawer drawer(lambda, 5);
        for (int i = 0; i < 10; ++i)
            probes_.push_back(drawer.Draw(drawer.Uniform(15, 24), 3));
        std::string file;
        for (std::size_t i = 0; i < probes_.size(); ++i)
            file += ">P" + std::to_string(i) + "\n" + probes_[i] + "\n";
        p_.ProbeFile = dir_.Write("probes.fa", file);
        // probes_ is refilled by ReadProbes from the file just written, and every Run uses that
        // result.
        ReadProbes(p_, probes_);
    }

    // Returns only what RunKefDatabase writes to the stream; the files it writes are read back
    // through the paths set in the options and parameters.
    std::string Run(const TDatabaseOptions &options, const TKEFparameters &p) {
        std::ostringstream out;
        RunKefDatabase(probes_, p, options, out);
        return out.str();
    }

    // Each test gets its own scratch folder, so file names such as db.fa can repeat across tests.
    ScratchDir dir_;
    TKEFparameters p_;
    TProbes probes_;
};

// Runs every mismatch limit on both search paths, and each time the coverage table must equal the
// one built here.
TEST_F(DatabaseRunTest, CoverageRowsEqualABruteForceCountPerRecord) {
    const std::vector<TRecord> records = Records();
    TDatabaseOptions o;
    o.DatabaseFile = dir_.Write("db.fa", Fasta(records));
    o.CoverageFile = dir_.File("coverage.tsv");
    for (int m : {0, 1, 2}) {
        p_.Mismatches = m;
        for (TRecordSearchPath path : {TRecordSearchPath::ProbeIndex, TRecordSearchPath::RecordIndex}) {
            o.Path = path;
            const std::string out = Run(o, p_);
            EXPECT_EQ(Slurp(o.CoverageFile), ExpectedCoverage(records, probes_, m)) << "m " << m;
            // Only "plain" lacks a lineage, so the run must report exactly one of the seven
            // records.
            EXPECT_NE(out.find("Warning: 1 of 7 records have no lineage"), std::string::npos)
                << out;
        }
    }
}

// Degenerate and lower-case probes, one with more codes than a probe has
// words, and one too degenerate to look up (scanned start by start): the
// coverage equals the brute-force count on both paths, and both paths write
// the same results.
TEST_F(DatabaseRunTest, DegenerateProbesCoverAsTheBruteForceCounts) {
    const std::vector<TRecord> records = Records();
    const std::string lambda = LambdaBases();
    // A code that holds the base it replaces: every probe keeps its site.
    const auto holding = [](char base, bool lower) {
        // W stands for A or T, so every base maps to a code that includes it.
        const char code = base == 'A' ? 'R' : base == 'C' ? 'Y' : base == 'G' ? 'K' : 'W';
        // Shifting from 'A' to 'a' gives the lower-case form of the code.
        return lower ? static_cast<char>(code - 'A' + 'a') : code;
    };
    probes_ = {lambda.substr(100, 20), lambda.substr(700, 22), lambda.substr(1200, 18),
               lambda.substr(1300, 20)};
    // Probe 0 mixes an upper-case code, an N and a lower-case code. Probe 1 has three N in a row.
    // Probe 2 is all lower case with an n.
    probes_[0][3] = holding(probes_[0][3], false), probes_[0][9] = 'N';
    probes_[0][15] = holding(probes_[0][15], true);
    probes_[1].replace(8, 3, "NNN");
    for (char &c : probes_[2])
        c = static_cast<char>(c - 'A' + 'a');
    probes_[2][5] = 'n';
    // Eight N in a row make probe 3 the one the run reports as searched start by start.
    probes_[3].replace(4, 8, "NNNNNNNN");
    std::string file;
    for (std::size_t i = 0; i < probes_.size(); ++i)
        file += ">P" + std::to_string(i) + "\n" + probes_[i] + "\n";
    p_.ProbeFile = dir_.Write("probes.fa", file);
    ReadProbes(p_, probes_);
    TDatabaseOptions o;
    o.DatabaseFile = dir_.Write("db.fa", Fasta(records));
    o.CoverageFile = dir_.File("coverage.tsv");
    for (int m : {0, 1, 2}) {
        p_.Mismatches = m;
        std::string results;
        for (TRecordSearchPath path :
             {TRecordSearchPath::ProbeIndex, TRecordSearchPath::RecordIndex}) {
            o.Path = path;
            // A copy is used so the results path set for this run does not stay in p_.
            TKEFparameters p = p_;
            p.ResultsFile = dir_.File("r.kef");
            const std::string out = Run(o, p);
            EXPECT_EQ(Slurp(o.CoverageFile), ExpectedCoverage(records, probes_, m)) << "m " << m;
            EXPECT_NE(out.find("Warning: probe 3 is searched start by start"), std::string::npos)
                << out;
            // The first path's results are kept, and the second path must write the same bytes.
            if (results.empty())
                results = Slurp(p.ResultsFile);
            else
                EXPECT_EQ(Slurp(p.ResultsFile), results) << "m " << m;
        }
        // Each probe's text must appear between backslashes in the results, which shows that every
        // probe found a site.
        for (const std::string &probe : probes_) // sites were found
            EXPECT_NE(results.find("\\" + probe + "\\"), std::string::npos) << probe;
    }
}

TEST_F(DatabaseRunTest, ALineageMapTakesThePlaceOfTheHeaders) {
    std::vector<TRecord> records = Records();
    std::string map;
    for (TRecord &r : records)
        r.Header = r.Header.substr(0, r.Header.find(' '));
    // Both records named r1 take the map's one lineage; "short" is not in the
    // map and has no lineage; CR LF line ends and blanks around fields are read.
    map += "r1\tBacteria ; Proteobacteria;;\r\n\nr2\tArchaea;Eury\nr3\tBacteria\n";
    map += "plain\tBacteria;Firmicutes\nempty\tArchaea\nnot_in_db\tArchaea;Cren\n";
    // From here, the expected lineages are the map's: the two records sharing id r1 both take its
    // one lineage, "short" is absent from the map and has none, and "empty" gains one.
    records[0].Lineage = records[3].Lineage = {"Bacteria", "Proteobacteria"};
    records[1].Lineage = {"Archaea", "Eury"};
    records[2].Lineage = {"Bacteria"};
    records[4].Lineage = {};
    records[5].Lineage = {"Bacteria", "Firmicutes"};
    records[6].Lineage = {"Archaea"};
    TDatabaseOptions o;
    o.DatabaseFile = dir_.Write("db.fa", Fasta(records));
    o.CoverageFile = dir_.File("coverage.tsv");
    o.TaxonomyFile = dir_.Write("map.tsv", map);
    p_.Mismatches = 1;
    Run(o, p_);
    EXPECT_EQ(Slurp(o.CoverageFile), ExpectedCoverage(records, probes_, 1));
}

// Sixteen runs cover two allowed modes, two storages, two paths and one or two threads. For each
// allowed/storage pair, the probe-index run with one thread comes first and is the baseline for
// the other three.
TEST_F(DatabaseRunTest, BothPathsAndAnyThreadCountWriteTheSameBytes) {
    TDatabaseOptions o;
    o.DatabaseFile = dir_.Write("db.fa", Fasta(Records()));
    o.InGroup = "Bacteria;Proteobacteria";
    p_.Mismatches = 2;
    p_.GCutoff = -8.0;
    // first holds the baseline outputs: the console text, then the results, sites, bed, coverage
    // and missed files, in that order.
    std::vector<std::string> first;
    std::size_t sites = 0;
    // allsites takes the probe path's vote search, the others its pieces.
    for (TAllowed allowed : {TAllowed::minorequal, TAllowed::allsites}) {
        for (TResultStorage storage :
             {TResultStorage::rsAllSites, TResultStorage::rsMoreStableSite})
            for (TRecordSearchPath path : {TRecordSearchPath::ProbeIndex, TRecordSearchPath::RecordIndex})
                for (int threads : {1, 2}) {
                    // The numeric tag gives every run its own file names, so no run reads
                    // another's output.
                    const std::string tag = std::to_string(static_cast<int>(allowed)) +
                                            std::to_string(static_cast<int>(storage)) +
                                            std::to_string(static_cast<int>(path)) +
                                            std::to_string(threads);
                    TKEFparameters p = p_;
                    p.ResultStorage = storage;
                    p.Allowed = allowed;
                    p.Threads = threads;
                    p.ResultsFile = dir_.File("r" + tag + ".kef");
                    p.SitesFile = dir_.File("s" + tag + ".tsv");
                    p.BedFile = dir_.File("b" + tag + ".bed");
                    o.Path = path;
                    o.CoverageFile = dir_.File("c" + tag + ".tsv");
                    o.MissedFile = dir_.File("m" + tag + ".tsv");
                    std::vector<std::string> outputs{Run(o, p)};
                    for (const std::string *f :
                         {&p.ResultsFile, &p.SitesFile, &p.BedFile, &o.CoverageFile, &o.MissedFile})
                        outputs.push_back(Slurp(*f));
                    // This is the baseline run for the current allowed/storage pair, and first is
                    // replaced by its outputs.
                    if (path == TRecordSearchPath::ProbeIndex && threads == 1) {
                        if (allowed == TAllowed::minorequal &&
                            storage == TResultStorage::rsAllSites) {
                            // This is the size of the sites table from the first run, against
                            // which the allsites run is checked.
                            sites = outputs[2].size();
                        } else if (storage == TResultStorage::rsAllSites) {
                            EXPECT_GT(outputs[2].size(), sites); // more sites: any count
                        }
                        first = outputs;
                        // The sites table must name record r1.
                        EXPECT_NE(first[2].find("\tr1\t"), std::string::npos); // sites were found
                        // The missed table must list record r2 as missed by probe P0, together
                        // with its lineage inside the in-group.
                        EXPECT_NE(first[5].find("\tP0\tr2\tBacteria;Proteobacteria;Alpha\n"),
                                  std::string::npos)
                            << first[5];
                    } else {
                        // The console text and all five files must match the baseline byte for
                        // byte.
                        EXPECT_EQ(outputs, first) << tag;
                    }
                }
    }
}

// Counts alone skip scoring a site whose energy is bounded under the cutoff:
// at cutoffs across the sites' energies, where the bound settles some sites
// and not others, the coverage and the missed records equal those of a run
// that scores every site for its sites table.
TEST_F(DatabaseRunTest, CountsAloneEqualCountsFromScoredSitesAtEveryCutoff) {
    TDatabaseOptions o;
    o.DatabaseFile = dir_.Write("db.fa", Fasta(Records()));
    o.InGroup = "Bacteria";
    p_.Mismatches = 2;
    // The cutoffs span the sites' energies, so at some of them the bound alone decides a site and
    // at others the site must be scored.
    for (double cutoff : {-40.0, -24.0, -20.0, -17.0, -14.0, -11.0, -8.0, -4.0, 0.0}) {
        for (TRecordSearchPath path : {TRecordSearchPath::ProbeIndex, TRecordSearchPath::RecordIndex}) {
            o.Path = path;
            TKEFparameters p = p_;
            p.GCutoff = cutoff;
            // In the first run no sites file is set, so only counts are made.
            o.CoverageFile = dir_.File("alone.tsv");
            o.MissedFile = dir_.File("alone-missed.tsv");
            Run(o, p);
            const std::string alone = Slurp(o.CoverageFile), aloneMissed = Slurp(o.MissedFile);
            // Setting a sites file makes the second run score every site; its coverage and missed
            // tables must equal the first run's.
            p.SitesFile = dir_.File("sites.tsv");
            o.CoverageFile = dir_.File("scored.tsv");
            o.MissedFile = dir_.File("scored-missed.tsv");
            Run(o, p);
            EXPECT_EQ(alone, Slurp(o.CoverageFile)) << "cutoff " << cutoff;
            EXPECT_EQ(aloneMissed, Slurp(o.MissedFile)) << "cutoff " << cutoff;
        }
    }
}

TEST_F(DatabaseRunTest, AOneRecordDatabaseWritesTheResultsOfTheSameTarget) {
    const std::string lambda = LambdaBases();
    const std::string db = dir_.Write("one.fa", ">one lambda\n" + lambda + "\n");
    // Each results format is checked in turn.
    for (TResultsFormat format : {TResultsFormat::rfCompressed, TResultsFormat::rfDetailed}) {
        TKEFparameters p = p_;
        p.ResultsFormat = format;
        p.GCutoff = 0.0;
        p.ResultsFile = dir_.File("target.kef");
        p.SitesFile = dir_.File("target.tsv");
        // The one-record database is first run as an ordinary target through RunKef.
        p.DNAFileList = {db};
        std::ostringstream out;
        RunKef(probes_, p, out);
        p.ResultsFile = dir_.File("db.kef");
        p.SitesFile = dir_.File("db.tsv");
        // The target list is cleared so the second run reads the same file only as a database.
        p.DNAFileList.clear();
        TDatabaseOptions o;
        o.DatabaseFile = db;
        Run(o, p);
        EXPECT_EQ(Slurp(dir_.File("db.kef")), Slurp(dir_.File("target.kef")));
        EXPECT_EQ(Slurp(dir_.File("db.tsv")), Slurp(dir_.File("target.tsv")));
        // The size check keeps the comparison from passing on two empty sites tables.
        EXPECT_GT(Slurp(dir_.File("db.tsv")).size(), 200u);
    }
}

// Each case must throw an Error whose message names the file, and it must leave neither the
// coverage file nor the results file on disk.
TEST_F(DatabaseRunTest, RefusedInputsNameTheirFileAndLeaveNoOutput) {
    const std::string fasta = Fasta(Records());
    struct TCase {
        std::string Database, Map, InGroup, Message;
    };
    // The cases cover: bzip2 magic, a NUL byte, text before the first '>', an empty file, headers
    // without bases, a map matching no record, a map line without a tab, an empty id, a lineage
    // that is empty after trimming, a repeated map id, and an in-group that no lineage reaches.
    const TCase cases[] = {
        {"BZh91AY&SY", "", "", "db.fa: bzip2 data"},
        {std::string("ACGT\0ACGT", 9), "", "", "db.fa:1: a NUL byte"},
        {"ACGTACGT\n>r1\nACGT\n", "", "", "db.fa:1: not a FASTA database"},
        {"", "", "", "db.fa: the database is empty"},
        {">a\n>b\n", "", "", "db.fa: the database's records hold no bases"},
        {fasta, "x\tBacteria\n", "", "map.tsv: the taxonomy map names no record"},
        {fasta, "r1\tBacteria\nr2 Bacteria\n", "", "map.tsv:2: a taxonomy map line needs"},
        {fasta, "r1\tBacteria\n\tBacteria\n", "", "map.tsv:2: the record id"},
        {fasta, "r1\t ; \n", "", "map.tsv:1: the lineage of \"r1\" is empty"},
        {fasta, "r1\tA\nr2\tB\nr1\tC\n", "",
         "map.tsv:3: record id \"r1\" was given a lineage already at line 1"},
        {fasta, "", "Bacteria;Nowhere", "no record's lineage lies in the in-group"},
    };
    for (const TCase &c : cases) {
        TDatabaseOptions o;
        o.DatabaseFile = dir_.Write("db.fa", c.Database);
        // The map path is set only for cases that have a map, so the other cases read lineages
        // from the headers.
        if (!c.Map.empty())
            o.TaxonomyFile = dir_.Write("map.tsv", c.Map);
        o.InGroup = c.InGroup;
        o.CoverageFile = dir_.File("coverage.tsv");
        TKEFparameters p = p_;
        p.ResultsFile = dir_.File("r.kef");
        try {
            Run(o, p);
            // If Run returns, the test is marked failed and the loop goes on to the remaining
            // cases.
            ADD_FAILURE() << "accepted: " << c.Message;
        } catch (const Error &e) {
            EXPECT_NE(std::string(e.what()).find(c.Message), std::string::npos) << e.what();
        }
        // This is checked whether or not Run threw.
        EXPECT_FALSE(std::filesystem::exists(o.CoverageFile)) << c.Message;
        EXPECT_FALSE(std::filesystem::exists(p.ResultsFile)) << c.Message;
    }
}

} // namespace
} // namespace quintrel
