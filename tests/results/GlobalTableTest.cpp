// Tests of results/GlobalTable.
#include "results/GlobalTable.hpp"

#include "cli/CliRun.hpp"
#include "text/Errors.hpp"

#include <gtest/gtest.h>

#include <algorithm>

namespace quintrel {
namespace {

using testing::ReadText;

class SaveGlobalTableTest : public ::testing::Test {
protected:
    std::string Save(TGlobalTable table, const TProbes &probes, std::int32_t threads = 0) {
        TTableparameters params;
        params.GlobalFile = (dir_.Path() / "table.csv").string();
        params.Threads = threads;
        SaveGlobalTable(table, params, probes);
        EXPECT_TRUE(table.empty());
        return ReadText(params.GlobalFile);
    }
    testing::ScratchDir dir_{"global-table"};
};

TEST_F(SaveGlobalTableTest, EmptyCellsAreZeroAndEmptyLabelsHaveNoLine) {
    // Two targets; probe 1 is empty; the spare row and column are not written.
    const TProbes probes{"AAAA", "", "CCCC"};
    const TGlobalTable table{{"", ">t1", ">t2", "spare"},
                             {"AAAA", "1", "", "x"},
                             {"", "1", "1", "x"},
                             {"CCCC", "", "", "x"},
                             {"spare", "9", "9", "x"}};
    EXPECT_EQ(Save(table, probes), "sequences,>t1,>t2,\nAAAA,1,0,\nCCCC,0,0,\n");
}

TEST_F(SaveGlobalTableTest, NoTargets) {
    const TProbes probes{"AAAA", "CCCC"};
    const TGlobalTable table(probes.size() + 2, std::vector<std::string>(2));
    TGlobalTable labelled = table;
    labelled[1][0] = "AAAA";
    labelled[2][0] = "CCCC";
    EXPECT_EQ(Save(labelled, probes), "sequences,\nAAAA,\nCCCC,\n");
}

// A large table is laid out on several threads a round of rows at a time:
// the same bytes as on one, rows without a label left out wherever they fall.
TEST_F(SaveGlobalTableTest, LargeTableGivesTheSameBytesOnAnyNumberOfThreads) {
    const std::size_t targets = 120;
    TProbes probes;
    TGlobalTable table(1, std::vector<std::string>(targets + 2));
    for (std::size_t t = 1; t <= targets; ++t)
        table[0][t] = ">t" + std::to_string(t);
    for (std::size_t p = 0; p < 1300; ++p) {
        std::string label = "P";
        label += std::to_string(p);
        probes.push_back(p % 97 == 5 ? std::string() : label);
        std::vector<std::string> row(targets + 2);
        row[0] = probes.back();
        for (std::size_t t = 1; t <= targets; ++t)
            if ((p + t) % 3 != 0)
                row[t] = std::to_string(p * t % 1000);
        table.push_back(std::move(row));
    }
    table.emplace_back(targets + 2, "spare");
    const std::string one = Save(table, probes, 1);
    EXPECT_EQ(std::count(one.begin(), one.end(), '\n'), 1 + 1300 - 14);
    EXPECT_EQ(one.substr(0, 19), "sequences,>t1,>t2,>");
    for (const std::int32_t threads : {2, 3, 8})
        EXPECT_EQ(Save(table, probes, threads), one) << threads;
}

// A table the parser hands over counted is written from its cells as they
// are: the same bytes as the text it reads as, on any number of threads,
// for cells of every width, set cells of 0 and unset ones, and empty labels.
// Reading a row turns it to text, and a copy keeps what it was given.
TEST_F(SaveGlobalTableTest, CountedCellsWriteAsTheirText) {
    const std::size_t targets = 90, count = 1000;
    TProbes probes;
    TCountedCells cells;
    cells.Probes = count;
    cells.Targets = targets;
    cells.Values.assign(count * targets, 0);
    cells.Filled.assign((count * targets + 63) / 64, 0);
    const std::int32_t values[] = {0, 1, 9, 10, 12345, -7, 2147483647, -2147483647 - 1};
    for (std::size_t p = 0; p < count; ++p) {
        std::string label = "P"; // built by parts: g++ 12 warns wrongly on "P" + std::string
        label += std::to_string(p);
        probes.push_back(p % 89 == 3 ? std::string() : label);
        for (std::size_t t = 0; t < targets; ++t)
            if ((p * 7 + t) % 5 != 0) {
                const std::size_t cell = t * count + p;
                cells.Values[cell] = values[(p + t) % 8];
                cells.Filled[cell / 64] |= std::uint64_t{1} << (cell % 64);
            }
    }
    TGlobalTable::TRow titles(targets + 2);
    for (std::size_t t = 1; t <= targets; ++t)
        titles[t] = ">t" + std::to_string(t);
    TGlobalTable counted;
    counted.SetCounted(titles, probes, cells);
    ASSERT_NE(counted.Counted(), nullptr);
    EXPECT_EQ(counted.size(), count + 2);
    EXPECT_EQ(counted[0], titles);
    EXPECT_NE(counted.Counted(), nullptr); // the titles are read as they are
    const TGlobalTable copy = counted;
    TGlobalTable spelled = counted;
    EXPECT_EQ(spelled[2][0], "P1");
    EXPECT_EQ(spelled.Counted(), nullptr);
    EXPECT_EQ(spelled[1][1], "");                   // unset
    EXPECT_EQ(spelled[1][2], "1");                  // (0 + 1) % 8
    EXPECT_EQ(spelled[8][1], "-2147483648");        // (7 + 0) % 8
    EXPECT_EQ(spelled[1 + 1][1 + 5], "2147483647");   // (1 + 5) % 8
    EXPECT_NE(copy.Counted(), nullptr);
    EXPECT_EQ(spelled, TGlobalTable(copy));
    const std::string text = Save(spelled, probes, 1);
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1 + 1000 - 12);
    for (const std::int32_t threads : {1, 2, 3})
        EXPECT_EQ(Save(copy, probes, threads), text) << threads;
}

TEST_F(SaveGlobalTableTest, TableThatCannotBeCreated) {
    TTableparameters params;
    params.GlobalFile = (dir_.Path() / "no-dir" / "table.csv").string();
    TGlobalTable table(2, std::vector<std::string>(2));
    EXPECT_THROW(SaveGlobalTable(table, params, {}), IoError);
}

} // namespace
} // namespace quintrel
