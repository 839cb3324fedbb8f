// kef's sites table under solution conditions: the same melting temperature,
// free energy and fraction bound as oligo gives for each duplex.
#include "cli/CliRun.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <vector>

namespace quintrel {
namespace {

namespace fs = std::filesystem;
using testing::ReadText;
using testing::RunProgram;

// Folder holding the target and probe files that are copied into the scratch folder.
const fs::path kData = fs::path(QUINTREL_TEST_DIR) / "engine" / "data";

// Splits the text into lines and each line into tab-separated fields. Every line, even an empty
// one, gives a row. A line that ends in a tab gives no empty last field.
std::vector<std::vector<std::string>> Rows(const std::string &table) {
    std::vector<std::vector<std::string>> rows;
    std::istringstream in(table);
    std::string line;
    while (std::getline(in, line)) {
        rows.emplace_back();
        std::istringstream fields(line);
        std::string field;
        while (std::getline(fields, field, '\t'))
            rows.back().push_back(field);
    }
    return rows;
}

// The value of `key` in oligo's output.
std::string OligoValue(const std::string &out, const std::string &key) {
    // The leading newline makes the key match only at the start of a line. Callers prepend a
    // newline to the output so that the first line can also match.
    const std::size_t at = out.find("\n" + key + "\t");
    // The marker is not a number, so parsing it in the test fails and the key appears in the
    // report.
    if (at == std::string::npos)
        return "(no " + key + ")";
    // Skips the newline, the key and the tab. For key "tm" found at offset 10, the value starts at
    // 10 + 2 + 2 = 14.
    const std::size_t start = at + key.size() + 2;
    // If the value ends without a newline, find returns npos and substr takes the rest of the
    // text.
    return out.substr(start, out.find('\n', start) - start);
}

// The table has two decimals where oligo has four: the two agree when they
// differ by no more than the table's rounding and oligo's.
constexpr double kRounding = 0.005 + 0.00005 + 1e-9;

TEST(KefConditionsTest, SitesTableAgreesWithOligoForEveryDuplex) {
    testing::ScratchDir dir("kef-conditions");
    fs::copy_file(kData / "lambda_2k.fa", dir.Path() / "lambda_2k.fa");
    fs::copy_file(kData / "probes.txt", dir.Path() / "probes.txt");
    testing::WriteText(dir.Path() / "list.txt", "lambda_2k.fa\n");
    // Kef and oligo both get this same string, so both compute each duplex under the same
    // conditions.
    const std::string conditions = "-NA 0.05 -MG 0.002 -DNTP 0.0005 -SALTCORRECTION owczarzy2008 "
                                   "-DMSO 5 -CONC 2.5e-7 -TEMPERATURE 55";
    const testing::CliResult kef =
        RunProgram("kef",
                   "-TARGETLIST list.txt -PROBEFILE probes.txt -RESULTSFILE r.kef -MISMATCHES 4 "
                   "-SITESFILE s.tsv " +
                       conditions,
                   dir.Path());
    ASSERT_EQ(kef.status, 0) << kef.out << kef.err;
    const auto rows = Rows(ReadText(dir.Path() / "s.tsv"));
    ASSERT_GT(rows.size(), 20u);
    // With -TEMPERATURE the table has 14 columns, and the last two are the free energy at that
    // temperature and the fraction bound.
    ASSERT_EQ(rows[0].size(), 14u);
    EXPECT_EQ(rows[0][12], "gibbs_t");
    EXPECT_EQ(rows[0][13], "bound");
    int mismatched = 0;
    for (std::size_t i = 1; i < rows.size(); ++i) {
        const std::vector<std::string> &row = rows[i];
        ASSERT_EQ(row.size(), 14u) << i;
        // Column 8 holds the mismatch count; the comparison adds 1 for each row that has
        // mismatches.
        mismatched += row[8] != "0";
        // Column 4 becomes oligo's -SEQUENCE and column 9 its -TARGET, so every row of the table
        // gets its own oligo run.
        const testing::CliResult oligo = RunProgram("oligo",
                                                    "-MODEL MISMATCH -SEQUENCE " + row[4] +
                                                        " -TARGET " + row[9] + " " + conditions,
                                                    dir.Path());
        ASSERT_EQ(oligo.status, 0) << oligo.err;
        // Prepended so that OligoValue can also match a key on oligo's first line.
        const std::string out = "\n" + oligo.out;
        EXPECT_NEAR(std::stod(row[11]), std::stod(OligoValue(out, "tm")), kRounding)
            << row[4] << " " << row[9];
        EXPECT_NEAR(std::stod(row[12]), std::stod(OligoValue(out, "gibbs_t")), kRounding) << row[9];
        // The fraction bound is compared as text, so both programs must print it the same way.
        EXPECT_EQ(row[13], OligoValue(out, "bound")) << row[9];
    }
    // Requires more than 10 duplexes with mismatches, so the check covers the mismatch model and
    // not only perfect matches.
    EXPECT_GT(mismatched, 10);

    // Without a temperature the table keeps its twelve columns; the
    // conditions still move the melting temperatures.
    const testing::CliResult plain =
        RunProgram("kef",
                   "-TARGETLIST list.txt -PROBEFILE probes.txt -RESULTSFILE p.kef -MISMATCHES 4 "
                   "-SITESFILE p.tsv -NA 0.05 -CONC 2.5e-7",
                   dir.Path());
    ASSERT_EQ(plain.status, 0) << plain.err;
    const auto plainRows = Rows(ReadText(dir.Path() / "p.tsv"));
    ASSERT_EQ(plainRows.size(), rows.size());
    EXPECT_EQ(plainRows[0].size(), 12u);
    // The first site's melting temperature must differ from the run with all the conditions.
    EXPECT_NE(plainRows[1][11], rows[1][11]);
    // The conditions leave the results file unchanged; only the sites table reflects them.
    EXPECT_EQ(ReadText(dir.Path() / "p.kef"), ReadText(dir.Path() / "r.kef"));
}

} // namespace
} // namespace quintrel
