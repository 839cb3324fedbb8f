// RunKef on targets as users download them: gzip, several records, named
// probes, with the sites table and the BED file.
#include "engine/RunDriver.hpp"

#include "BruteForceOracle.hpp"
#include "EngineTestFiles.hpp"
#include "text/Errors.hpp"
#include "thermo/EnergyFilePaths.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <sstream>
#include <tuple>

namespace quintrel {
namespace {

using enginetest::Golden;
using enginetest::ScratchDir;
using enginetest::Slurp;

// Paths are relative to the source tree, and Run changes into that tree before each run. The
// results and sites files repeat these strings exactly as listed, and PlainAndGzipGiveTheSameSites
// strips a prefix of exactly kPlain.size() or kGzip.size() characters from each sites row.
const std::string kPlain = "tests/engine/data/multi_record.fa";
const std::string kGzip = "tests/engine/data/multi_record.fa.gz";
const std::string kProbes = "tests/engine/data/multi_probes.fa";

// Splits on '\n' with getline, so a final newline adds no empty last line, and empty text gives no
// lines at all.
std::vector<std::string> Lines(const std::string &text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// Splits on tabs and keeps empty fields: "a\t\tb" gives three fields and a line without a tab
// gives one, so the result always has at least one field.
std::vector<std::string> Fields(const std::string &line) {
    std::vector<std::string> fields;
    std::size_t at = 0;
    for (std::size_t tab; (tab = line.find('\t', at)) != std::string::npos; at = tab + 1)
        fields.push_back(line.substr(at, tab - at));
    fields.push_back(line.substr(at));
    return fields;
}

// The records of a FASTA file, name and upper-cased bases, read here on purpose
// without the library's reader.
std::vector<std::pair<std::string, std::string>> FastaRecords(const std::string &file) {
    std::vector<std::pair<std::string, std::string>> records;
    for (const std::string &line : Lines(Slurp(file))) {
        // A header's name runs up to the first space: ">chr2 extra" gives "chr2", and with no
        // space find returns npos, so the whole rest of the line is taken. Other lines, blank ones
        // included, append their upper-cased characters to the latest record.
        if (!line.empty() && line[0] == '>')
            records.emplace_back(line.substr(1, line.find(' ') - 1), "");
        else
            for (char c : line)
                records.back().second += static_cast<char>(std::toupper(c));
    }
    return records;
}

class MultiRecordTargetTest : public ::testing::Test {
protected:
    // Defaults shared by every test, which change p_ before calling Run; the output paths stay
    // fixed, so each Run overwrites the previous run's files.
    MultiRecordTargetTest() {
        p_.ProbeFile = kProbes;
        p_.NNFile = FindDataFile(MismatchEnergyFile);
        p_.NNInitFile = FindDataFile(MismatchInitFile);
        p_.ResultsFile = dir_.File("results.kef");
        p_.SitesFile = dir_.File("sites.tsv");
        p_.BedFile = dir_.File("sites.bed");
        p_.Mismatches = 2;
    }

    // Runs in the source tree so that path lines are the same on every machine.
    std::string Run(const std::string &target) {
        // The working directory is put back both after a normal return and before rethrowing, so a
        // failed run cannot leave later tests in the source tree.
        const auto previous = std::filesystem::current_path();
        std::filesystem::current_path(QUINTREL_SOURCE_DIR);
        // Run works on a copy, so the target set here never sticks in p_, while the changes a test
        // makes to p_ do reach every later Run.
        TKEFparameters p = p_;
        p.DNAFileList = {target};
        TProbes probes;
        ReadProbes(p, probes);
        // Cleared each time, so progress_ holds only the messages of the last run.
        progress_.str("");
        try {
            RunKef(probes, p, progress_);
        } catch (...) {
            std::filesystem::current_path(previous);
            throw;
        }
        std::filesystem::current_path(previous);
        return Slurp(p.ResultsFile);
    }

    ScratchDir dir_;
    TKEFparameters p_;
    std::ostringstream progress_;
};

// The same golden files must come out with one thread and with three, so the split of records over
// threads may not change any output.
TEST_F(MultiRecordTargetTest, GzipRecordsGiveOneBlockAndTheirOwnCoordinates) {
    // Probes at both ends of records, on both strands, one across two records;
    // the records of one target are searched by several threads at once.
    for (const std::int32_t threads : {1, 3}) {
        SCOPED_TRACE(threads);
        p_.Threads = threads;
        EXPECT_EQ(Run(kGzip), Golden("multi_record.kef"));
        EXPECT_EQ(Slurp(p_.SitesFile), Golden("multi_record_sites.tsv"));
        EXPECT_EQ(Slurp(p_.BedFile), Golden("multi_record.bed"));
    }
    // Checked once after the loop, so only the three-thread run's messages are examined; the
    // warning must come directly before the processing line.
    EXPECT_NE(progress_.str().find("Warning: target 1 (" + kGzip +
                                   "), record \"empty_record\" at line 11 has no bases and is "
                                   "skipped\nProcessing target 1 ...  OK \n"),
              std::string::npos)
        << progress_.str();
}

// Each file is read before the next Run overwrites it.
TEST_F(MultiRecordTargetTest, PlainAndGzipGiveTheSameSites) {
    const std::vector<std::string> gz = Lines(Run(kGzip));
    const std::vector<std::string> gzSites = Lines(Slurp(p_.SitesFile));
    const std::string gzBed = Slurp(p_.BedFile);
    const std::vector<std::string> plain = Lines(Run(kPlain));
    const std::vector<std::string> plainSites = Lines(Slurp(p_.SitesFile));
    EXPECT_EQ(Slurp(p_.BedFile), gzBed);
    ASSERT_EQ(plain.size(), gz.size());
    // Results must match line for line, except the line naming the target, which gives the path as
    // it was listed.
    for (std::size_t i = 0; i < plain.size(); ++i) // the path line stays as listed
        EXPECT_EQ(plain[i], gz[i] == kGzip ? kPlain : gz[i]);
    ASSERT_EQ(plainSites.size(), gzSites.size());
    // Row 0 is the header; each later row is compared after its leading path.
    for (std::size_t i = 1; i < plainSites.size(); ++i)
        EXPECT_EQ(plainSites[i].substr(kPlain.size()), gzSites[i].substr(kGzip.size()));
}

TEST_F(MultiRecordTargetTest, SitesTableIsTheBruteForceScanOfEachRecord) {
    // Probes drawn from every record, near their ends too, with up to three
    // substitutions; a cutoff that keeps every site.
    const auto records = FastaRecords(std::string(QUINTREL_SOURCE_DIR) + "/" + kPlain);
    std::string probeText;
    std::vector<std::string> probes;
    for (const auto &[name, bases] : records) {
        if (bases.empty())
            continue;
        // Fixed seed 4049; each record with bases adds 12 probes of 18 to 22 bases (18 + k % 5)
        // with up to 3 substitutions, its first 19 bases and the reverse complement of its last
        // 21, so sites sit at both ends and on both strands.
        enginetest::ProbeDrawer drawer(bases, 4049);
        for (int k = 0; k < 12; ++k)
            probes.push_back(drawer.Draw(18 + k % 5, 3));
        probes.push_back(bases.substr(0, 19));
        probes.push_back(enginetest::ReverseComplement(bases.substr(bases.size() - 21)));
    }
    for (const std::string &probe : probes)
        probeText += probe + "\n";
    p_.ProbeFile = dir_.Write("drawn.txt", probeText);
    // A cutoff this high keeps every site, so the engine's set can equal the brute force, which
    // computes no energies.
    p_.GCutoff = 1000.0;
    for (int m : {0, 2, 3}) {
        p_.Mismatches = m;
        Run(kGzip);
        using Row = std::tuple<std::string, int, char, std::int64_t>;
        std::set<Row> expected, reported;
        for (std::size_t i = 0; i < probes.size(); ++i)
            for (const auto &[name, bases] : records)
                for (const auto &[pos, strand] : enginetest::BruteForceSites(bases, probes[i], m)) {
                    const auto len = static_cast<std::int64_t>(probes[i].size());
                    // For the complementary strand the formula reads pos as a 1-based position on
                    // the reverse complement. With a 100-base record, an 18-base probe and pos 1,
                    // start is 100 - 1 - 18 + 2 = 83, so the site covers 83..100.
                    const std::int64_t start =
                        strand == 'd' ? pos
                                      : static_cast<std::int64_t>(bases.size()) - pos - len + 2;
                    // A row is keyed by record name, probe index, strand sign and start, as in
                    // fields 1, 2, 5 and 6 of the table.
                    expected.emplace(name, static_cast<int>(i), strand == 'd' ? '+' : '-', start);
                }
        const std::vector<std::string> rows = Lines(Slurp(p_.SitesFile));
        for (std::size_t r = 1; r < rows.size(); ++r) {
            const std::vector<std::string> f = Fields(rows[r]);
            // Each row has 12 fields. Start and end (fields 6 and 7) are inclusive and span
            // exactly as many bases as field 4 holds, and field 8 may not exceed m.
            ASSERT_EQ(f.size(), 12u) << rows[r];
            EXPECT_EQ(std::stoll(f[7]) - std::stoll(f[6]) + 1,
                      static_cast<std::int64_t>(f[4].size()));
            EXPECT_LE(std::stoi(f[8]), m);
            reported.emplace(f[1], std::stoi(f[2]), f[5][0], std::stoll(f[6]));
        }
        // Duplicate rows would collapse in the set, so equal sizes show that no site appears
        // twice.
        EXPECT_EQ(reported.size(), rows.size() - 1) << "a site reported twice";
        EXPECT_EQ(reported, expected) << m << " mismatches";
    }
}

TEST_F(MultiRecordTargetTest, MostStableSiteIsTakenOverAllRecords) {
    // Laid end to end, the records are 100, 40 and 100 bases long. Record c starts at 141, and its
    // copy of the probe starts 40 bases later, at 181.
    const std::string probe = "GGGCGGCGACCTCGCGGGTT";
    const std::string flank = "TTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTT";
    // Two mismatches in the first record (at 41), a perfect site in the third
    // (at 181 over the records laid end to end).
    const std::string target =
        dir_.Write("t.fa", ">a\n" + flank + "GGGCGGCGTCCTCGCGCGTT" + flank + "\n>b\n" + flank +
                               "\n>c\n" + flank + probe + flank + "\n");
    p_.ProbeFile = dir_.Write("p.txt", probe + "\n");
    // Direct strand only, so just the two 'd' sites can be stored.
    p_.Strand = TStrand::tsDirect;
    p_.ResultStorage = TResultStorage::rsMoreStableSite;
    const std::vector<std::string> stable = Lines(Run(target));
    // The stored site is the perfect one in the third record, even though the first record's site
    // comes first; the line's leading field reads 1.
    EXPECT_EQ(stable.back().substr(0, 30), "1\\0\\GGGCGGCGACCTCGCGGGTT\\181d\\");
    p_.ResultStorage = TResultStorage::rsAllSites;
    const std::vector<std::string> all = Lines(Run(target));
    // With every site stored, the leading field is 2 and the first record's site at 41 comes
    // before the one at 181.
    EXPECT_EQ(all.back().substr(0, 29), "2\\0\\GGGCGGCGACCTCGCGGGTT\\41d\\");
    EXPECT_NE(all.back().find("\\181d\\"), std::string::npos);
}

} // namespace
} // namespace quintrel
