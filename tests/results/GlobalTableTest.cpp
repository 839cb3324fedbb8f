// Tests of results/GlobalTable.
#include "results/GlobalTable.hpp"

#include "cli/CliRun.hpp"
#include "text/Errors.hpp"

#include <gtest/gtest.h>

namespace quintrel {
namespace {

using testing::ReadText;

class SaveGlobalTableTest : public ::testing::Test {
protected:
    std::string Save(TGlobalTable table, const TProbes &probes) {
        TTableparameters params;
        params.GlobalFile = (dir_.Path() / "table.csv").string();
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

TEST_F(SaveGlobalTableTest, TableThatCannotBeCreated) {
    TTableparameters params;
    params.GlobalFile = (dir_.Path() / "no-dir" / "table.csv").string();
    TGlobalTable table(2, std::vector<std::string>(2));
    EXPECT_THROW(SaveGlobalTable(table, params, {}), IoError);
}

} // namespace
} // namespace quintrel
