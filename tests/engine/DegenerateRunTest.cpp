// Degenerate probes through the whole pipeline: the sites table's energies
// and melting temperatures, and sorvel's table against brute-force counts.
#include "BruteForceOracle.hpp"
#include "EngineTestFiles.hpp"

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <map>
#include <sstream>
#include <sys/wait.h>
#include <tuple>

namespace quintrel {
namespace {

using enginetest::ScratchDir;
using enginetest::Slurp;

// The engine test data folder, with a trailing slash so file names can be appended.
const std::string kData = std::string(QUINTREL_TEST_DIR) + "/engine/data/";

// The exit status of a program run together with everything it printed to stdout and stderr.
struct Outcome {
    int status;
    std::string out;
};

// Runs the program through the shell from inside the scratch folder, so relative file names in the
// arguments resolve there. Both streams go to out.txt, and the status is -1 when the program did
// not exit normally.
Outcome Exec(const ScratchDir &dir, const std::string &program, const std::string &arguments) {
    const std::string command = "cd " + dir.File("") + " && " + QUINTREL_BIN_DIR + "/" + program +
                                " " + arguments + " >out.txt 2>&1";
    const int raw = std::system(command.c_str());
    return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, Slurp(dir.File("out.txt"))};
}

// The bases of a one-record FASTA file, in upper case as kef reads them.
std::string Bases(const std::string &fastaFile) {
    // The loop starts at the first line break, which skips the header; every later line break is
    // dropped. A file with no line break gives an empty string.
    const std::string text = Slurp(fastaFile);
    std::string seq;
    for (std::size_t i = text.find('\n'); i < text.size(); ++i)
        if (text[i] != '\n')
            seq.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(text[i]))));
    return seq;
}

// Fields of a line, empty ones kept.
std::vector<std::string> Split(const std::string &line, char delimiter) {
    // Starting with one empty field keeps empty fields: "a,,b" gives a, "" and b, and an empty
    // line gives one empty field.
    std::vector<std::string> fields(1);
    for (char c : line)
        if (c == delimiter)
            fields.emplace_back();
        else
            fields.back() += c;
    return fields;
}

std::vector<std::vector<std::string>> Rows(const std::string &tsv) {
    std::vector<std::vector<std::string>> rows;
    std::istringstream in(tsv);
    std::string line;
    std::getline(in, line); // header
    while (std::getline(in, line))
        rows.push_back(Split(line, '\t'));
    return rows;
}

// Each degenerate probe is written with codes that hold its plain twin's
// bases: at every perfect site of the twin, the degenerate probe's row has
// the twin's free energy and melting temperature, to the last digit.
TEST(DegenerateRunTest, PerfectSiteHasThePlainProbesEnergyAndTm) {
    ScratchDir dir;
    const std::string target = Bases(kData + "lambda_2k.fa");
    const std::pair<std::size_t, const char *> twins[] = {
        {100, "NNRYSWKMBDHV"}, {700, "MRWSYKVHDBN"}, {1500, "nrywsk"}};
    std::string probes;
    for (const auto &[at, codes] : twins) {
        const std::string plain = target.substr(at, 22);
        std::string degenerate = plain;
        // Codes go at positions 1, 3, 5, …, and one is written only where it stands for the plain
        // base. This lets the degenerate probe match each of the plain probe's sites exactly.
        for (std::size_t k = 0, i = 1; codes[k] != '\0'; ++k, i += 2) {
            const char code = codes[k];
            if (enginetest::Stands(code).find(plain[i]) != std::string_view::npos)
                degenerate[i] = code;
        }
        // At least one code must have been written, or the two probes would be the same.
        ASSERT_NE(degenerate, plain);
        probes += ">plain" + std::to_string(at) + "\n" + plain + "\n>deg" + std::to_string(at) +
                  "\n" + degenerate + "\n";
    }
    dir.Write("probes.fa", probes);
    dir.Write("targets.txt", kData + "lambda_2k.fa\n");
    ASSERT_EQ(Exec(dir, "kef",
                   "-TARGETLIST targets.txt -PROBEFILE probes.fa -RESULTSFILE r.kef "
                   "-SITESFILE sites.tsv -MISMATCHES 1 -GCUTOFF 1000")
                  .status,
              0);
    // (name, strand, start) -> (mismatches, dG, Tm)
    std::map<std::tuple<std::string, std::string, std::string>, std::vector<std::string>> byName;
    // Rows are keyed by probe name, strand and start, and each keeps the mismatches, dG and Tm as
    // printed.
    for (const auto &row : Rows(Slurp(dir.File("sites.tsv"))))
        byName[{row[3], row[5], row[6]}] = {row[8], row[10], row[11]};
    int perfect = 0;
    for (const auto &[key, values] : byName) {
        const auto &[name, strand, start] = key;
        // Only the plain probes' perfect sites are checked.
        if (name.rfind("plain", 0) != 0 || values[0] != "0")
            continue;
        // "plain100" becomes "deg100", the twin written from the same window.
        const auto twin = byName.find({"deg" + name.substr(5), strand, start});
        ASSERT_NE(twin, byName.end()) << name << " " << strand << start;
        // The values are compared as text, so dG and Tm must match to the printed digit.
        EXPECT_EQ(twin->second, values) << name << " " << strand << start;
        ++perfect;
    }
    EXPECT_GE(perfect, 3);
}

// sorvel's site and base counts from a run of degenerate probes over two
// targets equal those worked out from the brute-force sites.
TEST(DegenerateRunTest, SorvelTableCountsTheBruteForceSites) {
    ScratchDir dir;
    const std::vector<std::string> targets = {kData + "lambda_2k.fa", kData + "pax6_cdna.fa"};
    // Windows of both targets written with codes (and one in lower case),
    // and a few probes that bind little or nothing.
    std::vector<std::string> probes = {"GGCGGCGACCTCGCGGGTTT", "NNNNACGTCAGCAAGG",
                                       "GAYGCNGARGCNAARAA", "ACGTACGTAC"};
    // Each window is given as target index, offset, length and codes; the codes go at positions 2,
    // 4, 6, … and stop at the window's end.
    const std::tuple<int, std::size_t, std::size_t, const char *> windows[] = {
        {0, 300, 20, "RYKMSWN"},
        {0, 1210, 16, "nnbdhv"},
        {1, 500, 18, "NNNN"},
        {1, 900, 24, "YRYRYRYR"},
        {1, 1300, 15, "bdhv"}};
    for (const auto &[t, at, len, codes] : windows) {
        std::string probe = Bases(targets[static_cast<std::size_t>(t)]).substr(at, len);
        for (std::size_t k = 0, i = 2; codes[k] != '\0' && i < len; ++k, i += 2)
            if (enginetest::Stands(codes[k]).find(probe[i]) != std::string_view::npos)
                probe[i] = codes[k];
        // The probe from offset 500 is lowered as a whole, so sorvel must match it as written.
        if (at == 500)
            for (char &c : probe)
                c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        probes.push_back(probe);
    }
    // Both files list one item per line, with no FASTA headers.
    std::string probeText, targetText;
    for (const std::string &p : probes)
        probeText += p + "\n";
    for (const std::string &t : targets)
        targetText += t + "\n";
    dir.Write("probes.txt", probeText);
    dir.Write("targets.txt", targetText);
    const int m = 2;
    ASSERT_EQ(Exec(dir, "kef",
                   "-TARGETLIST targets.txt -PROBEFILE probes.txt -RESULTSFILE r.kef "
                   "-MISMATCHES 2 -GCUTOFF 1000")
                  .status,
              0);
    // sorvel is run once for each global mode, counting sites and then counting bases.
    for (const std::string sitesGlobal : {"sites", "bases"}) {
        const Outcome o = Exec(dir, "sorvel",
                               "-KEFDATAFILE r.kef -PROBEFILE probes.txt -TARGETLIST targets.txt "
                               "-GLOBALFILE t.csv -SITESGLOBAL " +
                                   sitesGlobal);
        ASSERT_EQ(o.status, 0) << o.out;
        std::istringstream table(Slurp(dir.File("t.csv")));
        std::string line;
        std::getline(table, line); // header
        int nonEmpty = 0;
        for (const std::string &probe : probes) {
            ASSERT_TRUE(std::getline(table, line));
            const std::vector<std::string> cells = Split(line, ',');
            // Rows come in the order of the probe file, and the first cell holds the probe exactly
            // as written.
            ASSERT_EQ(cells[0], probe);
            for (std::size_t t = 0; t < targets.size(); ++t) {
                const std::string seq = Bases(targets[t]);
                long sites = 0, bases = 0;
                // Bases sum the probe length minus each site's mismatches. For example, a 20-base
                // probe with sites at 0 and 2 mismatches gives 2 sites and 38 bases.
                for (const auto &[pos, strand] : enginetest::BruteForceSites(seq, probe, m)) {
                    ++sites;
                    bases += static_cast<long>(probe.size()) -
                             enginetest::SiteMismatches(seq, probe, pos, strand);
                }
                const std::string expected = std::to_string(sitesGlobal == "sites" ? sites : bases);
                ASSERT_GT(cells.size(), t + 1) << line;
                // Column t + 1 holds target t.
                EXPECT_EQ(cells[t + 1], expected)
                    << probe << " in " << targets[t] << " (" << sitesGlobal << ")";
                nonEmpty += sites > 0;
            }
        }
        // At least six probe-and-target cells must be non-zero, so the table cannot pass on zeros
        // alone.
        EXPECT_GE(nonEmpty, 6);
    }
}

} // namespace
} // namespace quintrel
