// Coverage of database records by taxonomic group: the groups each record
// belongs to, per probe (or per primer pair: any search whose hits are
// counted by record) the records hit at each mismatch count, and the table,
// summary and list of missed records written from them.
//
// Group 0 is "all" (rank 0) and holds every record; a record with a lineage
// of f fields also belongs, for r = 1..f, to the group of rank r named by its
// first r fields joined with ";".
#pragma once

#include "sequence/Lineage.hpp"

#include <cstdint>
#include <functional>
#include <memory>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace quintrel {

class TLineageGroups {
public:
    TLineageGroups();

    // Adds the next record with its lineage text (SplitLineage's form);
    // no fields: it has no lineage and is in "all" only.
    void AddRecord(std::string_view Lineage);

    std::size_t Records() const { return FFirst.size() - 1; }
    std::size_t Groups() const { return FNames.size(); }
    // Records without a lineage.
    std::size_t WithoutLineage() const { return FWithout; }
    // The groups of a record, "all" first, then by rank.
    std::span<const std::uint32_t> GroupsOf(std::size_t Record) const {
        return {FMembers.data() + FFirst[Record], FFirst[Record + 1] - FFirst[Record]};
    }
    const std::string &Name(std::size_t Group) const { return FNames[Group]; }
    std::int32_t Rank(std::size_t Group) const { return FRanks[Group]; }
    std::uint64_t Size(std::size_t Group) const { return FSizes[Group]; }
    // The group named by these lineage fields; -1 when no record is in it.
    std::int64_t Find(const std::vector<std::string> &Fields) const;
    // Every group in the rows' order: rank, then name in byte order.
    std::vector<std::uint32_t> RowOrder() const;

private:
    std::vector<std::string> FNames;
    std::vector<std::int32_t> FRanks;
    std::vector<std::uint64_t> FSizes;
    std::unordered_map<std::string, std::uint32_t> FByName;
    // The groups of each lineage text seen, [first, end) in FLineageGroups:
    // most records share their lineage with many others.
    std::unordered_map<std::string, std::pair<std::uint32_t, std::uint32_t>, TTextHash,
                       std::equal_to<>>
        FByLineage;
    std::vector<std::uint32_t> FLineageGroups;
    std::vector<std::uint32_t> FMembers; // the groups of every record, record after record
    std::vector<std::size_t> FFirst{0};  // record r's groups: [FFirst[r], FFirst[r + 1])
    std::size_t FWithout = 0;
};

// Records hit, by index (a probe or a pair), group and fewest mismatches.
class TCoverageCounts {
public:
    TCoverageCounts(std::size_t Indexes, std::int32_t Mismatches, const TLineageGroups &Groups);

    // Index `Index` hits record `Record` with at best `Fewest` mismatches
    // (0 .. Mismatches); once per index and record.
    void Add(std::size_t Record, std::size_t Index, std::int32_t Fewest);
    // Makes room for the groups added since: the groups may grow while the
    // records are counted, as they are read.
    void Fit();

    std::size_t Indexes() const { return FIndexes; }
    std::int32_t Mismatches() const { return FMismatches; }
    std::uint64_t Hits(std::size_t Index, std::size_t Group, std::int32_t Fewest) const {
        return FCounts[Group][Index * Levels() + static_cast<std::size_t>(Fewest)];
    }
    const TLineageGroups &Groups() const { return FGroups; }

private:
    std::size_t Levels() const { return static_cast<std::size_t>(FMismatches) + 1; }

    std::size_t FIndexes;
    std::int32_t FMismatches;
    const TLineageGroups &FGroups;
    // By group, then index and mismatches: a group that appears adds its own
    // counts and moves none of the others.
    std::vector<std::unique_ptr<std::uint32_t[]>> FCounts;
};

// How an index is shown in the table: a probe's name and bases, or a pair's.
struct TCoverageLabel {
    std::string Name;
    std::string Sequence;
};

// The header line of the coverage table (no line end), for m mismatches.
std::string CoverageHeader(std::int32_t Mismatches);
// Every row of the coverage table, each with its line end: by index, then
// rank, then group name in byte order; every group for every index.
// Threads lay the rows out; the text does not depend on their number.
void WriteCoverageRows(const TCoverageCounts &Counts, const std::vector<TCoverageLabel> &Labels,
                       const std::function<void(std::string_view)> &Write,
                       std::size_t Threads = 1);

// The specificity summary for the in-group `Group`: per index the in-group
// records covered at each mismatch count and the other records hit.
void WriteInGroupSummary(const TCoverageCounts &Counts, const std::vector<TCoverageLabel> &Labels,
                         std::size_t Group, std::ostream &Out);

} // namespace quintrel
