// The heatmap's cells read from the sorvel fixtures (both forms of the
// results file and variants the parser accepts), its colours, and the SVG:
// well-formed with hostile labels, counts only where they fit.
#include "results/HeatmapPlot.hpp"
#include "results/ListReaders.hpp"
#include "results/ResultsParser.hpp"

#include "cli/CliRun.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace quintrel {
namespace {

namespace fs = std::filesystem;
using testing::ReadText;
using testing::ScratchDir;
using testing::WriteText;

const fs::path kFixtures = fs::path(QUINTREL_TEST_DIR) / "cli" / "fixtures";

// The fixtures' probes: the third is empty (no row); the last two are markers.
const TProbes kProbes = {"ACGTACGTAC", "GGGGCCCCAA", "", "XTTTTTTTTT", "EACGT"};
const std::vector<std::string> kTitles = {">one_long_targe", ">two", ">three"};

// The map as sorvel makes it: filled by the results parser while it reads the
// file against the fixtures' target list, columns labelled as the table.
THeatmap ReadFixture(const fs::path &file) {
    TTableparameters params;
    params.KEFFileName = file.string();
    params.DNAListFileName = (kFixtures / "targets.txt").string();
    ReadDNAList(params);
    THeatmap map = StartHeatmap(params.KEFFileName, kProbes, HeatmapRowLabels(kProbes, {}),
                                params.DNAFileList->size());
    TGlobalTable table;
    std::ostringstream report;
    ParseResults(params, table, kProbes, report,
                 [&map](std::size_t target, std::int32_t probe, const TSiteDesc &desc) {
                     map.Take(target, probe, desc);
                 });
    std::copy_n(table[0].begin() + 1, map.ColumnLabels.size(), map.ColumnLabels.begin());
    map.MismatchRule = HeatmapMismatchRule(params.KEFFileName);
    return map;
}

// Expected cells of the fixture run, row by row; {-1, 0} is no site. Probe 0
// has a perfect site and one with a mismatch in ">one"; probe 1 one site with
// two mismatches there and three perfect ones in ">two".
const std::vector<std::vector<THeatmapCell>> kCells = {
    {{0, 2}, {-1, 0}, {-1, 0}},
    {{2, 1}, {0, 3}, {-1, 0}},
    {{10, 1}, {10, 1}, {-1, 0}},
    {{5, 1}, {-1, 0}, {-1, 0}},
};

void ExpectFixtureCells(const THeatmap &map) {
    ASSERT_EQ(map.RowLabels,
              (std::vector<std::string>{"ACGTACGTAC", "GGGGCCCCAA", "XTTTTTTTTT", "EACGT"}));
    EXPECT_EQ(map.MarkerRows, (std::vector<bool>{false, false, true, true}));
    EXPECT_EQ(map.ColumnLabels, kTitles);
    for (std::size_t r = 0; r < kCells.size(); ++r)
        for (std::size_t c = 0; c < kTitles.size(); ++c) {
            EXPECT_EQ(map.At(r, c).MinMis, kCells[r][c].MinMis) << r << ',' << c;
            EXPECT_EQ(map.At(r, c).Sites, kCells[r][c].Sites) << r << ',' << c;
        }
    // The markers' made-up sites (10 and 5 mismatches) do not stretch the scale.
    EXPECT_EQ(map.MaxMismatches(), 2);
}

TEST(HeatmapRead, BothFormsGiveTheCellsTheParserCounts) {
    const THeatmap compressed = ReadFixture(kFixtures / "kef-compressed.txt");
    ExpectFixtureCells(compressed);
    EXPECT_EQ(compressed.ResultsName, "kef-compressed.txt");
    EXPECT_EQ(compressed.MismatchRule, "only results with 2 mismatches or less");

    const THeatmap detailed = ReadFixture(kFixtures / "kef-detailed.txt");
    ExpectFixtureCells(detailed);
    EXPECT_EQ(detailed.MismatchRule, "not recorded in the detailed form of the results file");
}

// Files the parser reads like the original must give the same cells.
TEST(HeatmapRead, FollowsTheParserOverHeaderAndBodyVariants) {
    const std::string original = ReadText(kFixtures / "kef-compressed.txt");
    const std::string rule = "# Mismatches = only results with 2 mismatches or less\n";
    struct Variant {
        const char *from, *to, *rule;
    } variants[] = {
        {rule.c_str(), "", "none (the run wrote no sites)"},
        {"\n>two\n", "\n\n>two\n\n", "only results with 2 mismatches or less"},
        {">two\n", ">two\n>ignored\n", "only results with 2 mismatches or less"},
    };
    ScratchDir dir("heatmap-variants");
    for (const Variant &v : variants) {
        std::string text = original;
        text.replace(text.find(v.from), std::string(v.from).size(), v.to);
        const fs::path file = dir.Path() / "run.kef";
        WriteText(file, text);
        SCOPED_TRACE(v.to);
        const THeatmap map = ReadFixture(file);
        ExpectFixtureCells(map);
        EXPECT_EQ(map.MismatchRule, v.rule);
    }
}

TEST(HeatmapRead, RowsAreLabelledByNameWhereTheProbeFileGivesOne) {
    EXPECT_EQ(HeatmapRowLabels({"AC", "GT", "TT"}, {"first", ""}),
              (std::vector<std::string>{"first", "GT", "TT"}));
    EXPECT_EQ(HeatmapRowLabels({"AC"}, {}), (std::vector<std::string>{"AC"}));
}

TEST(HeatmapColour, RunsFromDarkAtZeroToLightAtTheMaximumWithNoSiteApart) {
    EXPECT_EQ(HeatmapColour(0, 4), "#440154");
    EXPECT_EQ(HeatmapColour(4, 4), "#fde725");
    EXPECT_EQ(HeatmapColour(2, 4), "#21918c");
    EXPECT_EQ(HeatmapColour(0, 0), "#440154"); // a run of perfect sites only
    EXPECT_EQ(HeatmapColour(-1, 4), "#d9d9d9");
    EXPECT_NE(std::string(kHeatmapMarkerColour), HeatmapColour(-1, 4));
}

// A map of one row and four columns built by hand.
THeatmap SmallMap(std::vector<std::string> columns, std::vector<THeatmapCell> cells) {
    THeatmap map;
    map.ResultsName = "run & co <1>.kef";
    map.MismatchRule = "only results with 1 mismatches or less";
    map.RowLabels = {"probe \"a\""};
    map.MarkerRows = {false};
    map.ColumnLabels = std::move(columns);
    map.Cells = std::move(cells);
    return map;
}

bool XmlLintAvailable() {
    return std::system("xmllint --version >/dev/null 2>&1") == 0;
}

TEST(HeatmapSvg, LabelsOfAnyBytesGiveWellFormedXml) {
    // An ampersand, markup, a tab, a byte that is no UTF-8, a cut UTF-8
    // sequence and a valid accented letter.
    const THeatmap map = SmallMap({">a&b<c>", ">tab\there", ">bad\xFF", ">cut\xC3", ">caf\xC3\xA9"},
                                  {{0, 1}, {1, 2}, {-1, 0}, {1, 1}, {0, 1}});
    const std::string svg = HeatmapSvg(map);
    EXPECT_NE(svg.find("&gt;a&amp;b&lt;c&gt;</text>"), std::string::npos);
    EXPECT_NE(svg.find("&gt;caf\xC3\xA9</text>"), std::string::npos);
    EXPECT_NE(svg.find("&gt;bad\xEF\xBF\xBD</text>"), std::string::npos);
    EXPECT_NE(svg.find("&gt;cut\xEF\xBF\xBD</text>"), std::string::npos);
    EXPECT_NE(svg.find("run &amp; co &lt;1&gt;.kef"), std::string::npos);
    EXPECT_EQ(svg.find('\xFF'), std::string::npos);
    EXPECT_EQ(svg.find('\t'), std::string::npos);

    if (!XmlLintAvailable())
        GTEST_SKIP() << "xmllint (libxml2-utils) is not installed";
    ScratchDir dir("heatmap-xml");
    const fs::path file = dir.Path() / "map.svg";
    SaveHeatmapPlot(file.string(), map);
    EXPECT_EQ(ReadText(file), svg);
    const std::string command = "xmllint --noout '" + file.string() + "' 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0);
}

TEST(HeatmapSvg, WritesSiteCountsOnlyWhereTheyFitTheCell) {
    const THeatmap map = SmallMap({">a", ">b", ">c", ">d"}, {{0, 999}, {1, 1234}, {-1, 0}, {2, 7}});
    const std::string svg = HeatmapSvg(map);
    EXPECT_NE(svg.find(">999</tspan>"), std::string::npos);
    EXPECT_NE(svg.find(">7</tspan>"), std::string::npos);
    EXPECT_EQ(svg.find("1234"), std::string::npos);
    EXPECT_EQ(svg.find(">0</tspan>"), std::string::npos); // no site, no number
}

} // namespace
} // namespace quintrel
