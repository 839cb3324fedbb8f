// The coverage counts and table: groups that appear while records are
// counted, and a table large enough to be laid out over several rounds and
// threads, against rows made one by one here.
#include "engine/CoverageTable.hpp"

#include "text/TextUtils.hpp"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace quintrel {
namespace {

TEST(CoverageTableTest, RowsAreTheSameWhateverTheRoundsAndThreads) {
    // Enough groups that each round of the table holds a few probes only.
    constexpr std::size_t kRecords = 70000, kIndexes = 7;
    constexpr std::int32_t m = 1;
    TLineageGroups groups;
    TCoverageCounts counts(kIndexes, m, groups);
    std::vector<std::vector<int>> fewest(kIndexes, std::vector<int>(kRecords, m + 1));
    for (std::size_t r = 0; r < kRecords; ++r) {
        // Records join their groups, and are counted, batch after batch.
        std::string lineage;
        if (r % 10 != 0)
            lineage.append("D").append(std::to_string(r % 3)).append(";g").append(
                std::to_string(r / 2));
        groups.AddRecord(lineage);
        counts.Fit();
        for (std::size_t i = 0; i < kIndexes; ++i)
            if ((r * (i + 3)) % 5 < 2) {
                fewest[i][r] = static_cast<int>((r + i) % 2);
                counts.Add(r, i, fewest[i][r]);
            }
    }
    std::vector<TCoverageLabel> labels;
    for (std::size_t i = 0; i < kIndexes; ++i)
        labels.push_back({std::string(1, 'P').append(std::to_string(i)), std::string(i + 1, 'A')});

    // The rows made one by one from the counts kept here.
    std::string expected;
    const std::vector<std::uint32_t> order = groups.RowOrder();
    for (std::size_t i = 0; i < kIndexes; ++i) {
        std::vector<std::array<std::uint64_t, 2>> hits(groups.Groups(), {0, 0});
        for (std::size_t r = 0; r < kRecords; ++r)
            if (fewest[i][r] <= m)
                for (std::uint32_t g : groups.GroupsOf(r))
                    ++hits[g][static_cast<std::size_t>(fewest[i][r])];
        for (std::uint32_t g : order) {
            const std::uint64_t covered = hits[g][0] + hits[g][1];
            const std::string fields[] = {std::to_string(i),
                                           labels[i].Name,
                                           labels[i].Sequence,
                                           std::to_string(groups.Rank(g)),
                                           groups.Name(g),
                                           std::to_string(groups.Size(g)),
                                           std::to_string(hits[g][0]),
                                           std::to_string(hits[g][1]),
                                           std::to_string(covered),
                                           FormatReal("%.4f", static_cast<double>(covered) /
                                                                  static_cast<double>(groups.Size(g)))};
            for (const std::string &field : fields)
                expected.append(field).append(1, '\t');
            expected.back() = '\n';
        }
    }
    for (std::size_t threads : {1, 2, 3}) {
        std::string text;
        WriteCoverageRows(
            counts, labels, [&](std::string_view part) { text += part; }, threads);
        EXPECT_EQ(text, expected) << threads << " threads";
    }
}

} // namespace
} // namespace quintrel
