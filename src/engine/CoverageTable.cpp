// Lineage groups, coverage counts and the coverage table, summary.
#include "engine/CoverageTable.hpp"

#include "text/TextUtils.hpp"

#include "text/Threads.hpp"

#include <algorithm>
#include <charconv>
#include <future>
#include <system_error>
#include <numeric>

namespace quintrel {

// Group 0, "all" with rank 0, is made before any record. Every later group therefore gets index 1
// or more, and every record's groups begin with 0.
TLineageGroups::TLineageGroups() {
    FNames.emplace_back("all");
    FRanks.push_back(0);
    FSizes.push_back(0);
}

// The first time a lineage text is seen, it is split and each prefix is found or made. For fields
// {A, B, C} these are "A" (rank 1), "A;B" (rank 2) and "A;B;C" (rank 3). Their indexes are
// appended to FLineageGroups, and the range [first, end) is kept under the text. Later records
// with the same text reuse that range without splitting again.
void TLineageGroups::AddRecord(std::string_view Lineage) {
    auto known = FByLineage.find(Lineage);
    if (known == FByLineage.end()) {
        const auto first = static_cast<std::uint32_t>(FLineageGroups.size());
        const std::vector<std::string> fields = SplitLineage(Lineage);
        std::string name;
        for (std::size_t r = 0; r < fields.size(); ++r) {
            if (r > 0)
                name += ';';
            name += fields[r];
            // The new index FNames.size() is taken only when the name is new. `fresh` then appends
            // name, rank and size together, so the three vectors stay aligned by group index.
            auto [it, fresh] =
                FByName.try_emplace(name, static_cast<std::uint32_t>(FNames.size()));
            if (fresh) {
                FNames.push_back(name);
                FRanks.push_back(static_cast<std::int32_t>(r + 1));
                FSizes.push_back(0);
            }
            FLineageGroups.push_back(it->second);
        }
        // The range is stored after the loop, so `end` is the size of FLineageGroups once this
        // lineage's groups are appended. The key is copied because the map owns its keys.
        known = FByLineage
                    .emplace(std::string(Lineage),
                             std::pair{first, static_cast<std::uint32_t>(FLineageGroups.size())})
                    .first;
    }
    const auto [first, end] = known->second;
    FMembers.push_back(0);
    ++FSizes[0];
    // A lineage with no fields gives an empty range. The record is counted as without lineage and
    // belongs to "all" only.
    if (first == end)
        ++FWithout;
    for (std::uint32_t g = first; g < end; ++g) {
        ++FSizes[FLineageGroups[g]];
        FMembers.push_back(FLineageGroups[g]);
    }
    // This is the end of this record's members and also the start of the next record's. FFirst
    // begins as {0}, which is why Records() is FFirst.size() - 1.
    FFirst.push_back(FMembers.size());
}

// The fields are joined with ";" just as AddRecord builds names, so {"A", "B"} looks up "A;B".
// Group 0 is never put in FByName, so Find never returns 0.
std::int64_t TLineageGroups::Find(const std::vector<std::string> &Fields) const {
    std::string name;
    for (std::size_t r = 0; r < Fields.size(); ++r)
        name += (r > 0 ? ";" : "") + Fields[r];
    const auto it = FByName.find(name);
    return it == FByName.end() ? -1 : static_cast<std::int64_t>(it->second);
}

// Group 0 is the only group of rank 0, since AddRecord gives ranks from 1, so it always sorts
// first. For example, "B;x", "A" and "B" come out as all, A, B, B;x.
std::vector<std::uint32_t> TLineageGroups::RowOrder() const {
    std::vector<std::uint32_t> order(FNames.size());
    std::iota(order.begin(), order.end(), 0u);
    std::sort(order.begin(), order.end(), [this](std::uint32_t a, std::uint32_t b) {
        return FRanks[a] != FRanks[b] ? FRanks[a] < FRanks[b] : FNames[a] < FNames[b];
    });
    return order;
}

TCoverageCounts::TCoverageCounts(std::size_t Indexes, std::int32_t Mismatches,
                                 const TLineageGroups &Groups)
    : FIndexes(Indexes), FMismatches(Mismatches), FGroups(Groups) {
    Fit();
}

// make_unique of an array value-initialises it, so each new group's counts start at zero. Arrays
// already made are left where they are. Fit must run before Add sees a record whose groups were
// added since, or FCounts[group] lies past the end.
void TCoverageCounts::Fit() {
    while (FCounts.size() < FGroups.Groups())
        FCounts.push_back(std::make_unique<std::uint32_t[]>(FIndexes * Levels()));
}

// The record's groups include 0, so group 0's counts are totals over every record. For example,
// with 2 mismatches (3 levels), index 4 and Fewest 1, the slot is 4 * 3 + 1 = 13.
void TCoverageCounts::Add(std::size_t Record, std::size_t Index, std::int32_t Fewest) {
    for (std::uint32_t group : FGroups.GroupsOf(Record))
        ++FCounts[group][Index * Levels() + static_cast<std::size_t>(Fewest)];
}

namespace {
std::string Coverage(std::uint64_t covered, std::uint64_t records) {
    // Zero records give 0.0 instead of a division by zero. For example, 3 of 8 gives "0.3750".
    return FormatReal("%.4f", records == 0 ? 0.0 : static_cast<double>(covered) / records);
}
} // namespace

std::string CoverageHeader(std::int32_t Mismatches) {
    std::string line = "probe_index\tprobe_name\tprobe\trank\tgroup\trecords";
    // With 1 mismatch the line ends "records\thit_0\thit_1\tcovered\tcoverage", the column order
    // that AppendCoverageRows writes.
    for (std::int32_t k = 0; k <= Mismatches; ++k)
        line += "\thit_" + std::to_string(k);
    return line + "\tcovered\tcoverage";
}

namespace {
// Decimal text of a count, appended.
void AppendCount(std::string &text, std::uint64_t value) {
    // 24 characters hold the 20 digits of the largest 64-bit value, so to_chars has room and `ptr`
    // is the end of the digits.
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    text.append(digits, static_cast<std::size_t>(end - digits));
}

// Coverage as Coverage() writes it; most rows of a large table cover none or
// all of a small group, and need no formatting.
void AppendCoverage(std::string &text, std::uint64_t covered, std::uint64_t records) {
    if (covered == 0)
        text += "0.0000";
    else if (covered == records)
        text += "1.0000";
    else
        text += Coverage(covered, records);
}

// The rows of indexes [begin, end), appended to `text`. The counts lie by
// group: the rows of all the slice's indexes are made group by group, each
// index's into a text of its own, and joined after.
void AppendCoverageRows(const TCoverageCounts &Counts, const std::vector<TCoverageLabel> &Labels,
                        const std::vector<std::uint32_t> &Order,
                        const std::vector<std::string> &GroupText, std::size_t Begin,
                        std::size_t End, std::string &Text) {
    const TLineageGroups &groups = Counts.Groups();
    std::vector<std::string> leads, texts(End - Begin);
    // Each index's leading columns (index, name, bases, each ending in a tab) are made once and
    // reused for every group row.
    for (std::size_t i = Begin; i < End; ++i) {
        std::string lead;
        AppendCount(lead, i);
        lead.append(1, '\t').append(Labels[i].Name).append(1, '\t');
        lead.append(Labels[i].Sequence).append(1, '\t');
        leads.push_back(std::move(lead));
    }
    // The loops run group by group, but each row goes to its own index's text. With indexes 5 and
    // 6 and groups all and A, texts[0] holds 5/all then 5/A, and texts[1] holds 6/all then 6/A.
    for (std::size_t row = 0; row < Order.size(); ++row) {
        const std::uint32_t g = Order[row];
        for (std::size_t i = Begin; i < End; ++i) {
            std::string &text = texts[i - Begin];
            text += leads[i - Begin];
            text += GroupText[row];
            std::uint64_t covered = 0;
            // Each index counts a record once, at its fewest mismatches. The sum over levels is
            // therefore the number of records hit within Mismatches.
            for (std::int32_t k = 0; k <= Counts.Mismatches(); ++k) {
                covered += Counts.Hits(i, g, k);
                text += '\t';
                AppendCount(text, Counts.Hits(i, g, k));
            }
            text += '\t';
            AppendCount(text, covered);
            text += '\t';
            AppendCoverage(text, covered, groups.Size(g));
            text += '\n';
        }
    }
    for (const std::string &text : texts)
        Text += text;
}
} // namespace

void WriteCoverageRows(const TCoverageCounts &Counts, const std::vector<TCoverageLabel> &Labels,
                       const std::function<void(std::string_view)> &Write, std::size_t Threads) {
    const TLineageGroups &groups = Counts.Groups();
    const std::vector<std::uint32_t> order = groups.RowOrder();
    // What a row says of its group is the same for every index.
    std::vector<std::string> groupText;
    // groupText is built in RowOrder's order, so row r of AppendCoverageRows takes groupText[r]
    // for Order[r].
    for (std::uint32_t g : order) {
        std::string text;
        AppendCount(text, static_cast<std::uint64_t>(groups.Rank(g)));
        text.append(1, '\t').append(groups.Name(g)).append(1, '\t');
        AppendCount(text, groups.Size(g));
        groupText.push_back(std::move(text));
    }
    // Indexes are laid out a round at a time on every thread, each taking a
    // slice, and written in order while the next round is laid out: a table
    // of a thousand probes over ten thousand groups is a gigabyte of text,
    // whose writing is as much work as its making.
    const std::size_t threads = std::max<std::size_t>(1, Threads);
    // Each round holds about 4 MiB (1 << 22) of text per thread, at an estimated 64 bytes per row,
    // and at least one index per thread. For example, 10000 groups give 4194304 / 640000 = 6
    // indexes per thread, and 100000 groups give 0, raised to 1 per thread.
    const std::size_t perRound = std::max<std::size_t>(
        threads, threads * ((std::size_t{1} << 22) / std::max<std::size_t>(1, order.size() * 64)));
    const auto layOut = [&](std::size_t first, std::vector<std::string> &text) {
        // The last round may be shorter than perRound. With fewer indexes than threads, only that
        // many strings are made.
        const std::size_t count = std::min(perRound, Counts.Indexes() - first);
        text.assign(std::min(threads, count), std::string());
        ForEachSlice(count, threads, [&](std::size_t slice, std::size_t begin, std::size_t end) {
            AppendCoverageRows(Counts, Labels, order, groupText, first + begin, first + end,
                               text[slice]);
        });
    };
    std::vector<std::string> current, next;
    // The first round is laid out before the loop, so each pass writes a finished round. With no
    // indexes nothing is written.
    if (Counts.Indexes() > 0)
        layOut(0, current);
    for (std::size_t first = 0; first < Counts.Indexes(); first += perRound) {
        std::future<void> ahead;
        // The next round is laid out on another thread while this one is written, but only when
        // there is a next round and more than one thread.
        if (first + perRound < Counts.Indexes() && threads > 1) {
            try {
                ahead = std::async(std::launch::async, layOut, first + perRound, std::ref(next));
            } catch (const std::system_error &) {
                // No thread to be had: the next round is laid out after this one is written.
            }
        }
        for (const std::string &text : current)
            Write(text);
        // get() waits for the next round and rethrows anything it threw. Without the async, the
        // round is laid out here instead. The swap then makes it current, and layOut's assign
        // clears the old strings.
        if (ahead.valid())
            ahead.get();
        else if (first + perRound < Counts.Indexes())
            layOut(first + perRound, next);
        current.swap(next);
    }
}

void WriteInGroupSummary(const TCoverageCounts &Counts, const std::vector<TCoverageLabel> &Labels,
                         std::size_t Group, std::ostream &Out) {
    const TLineageGroups &groups = Counts.Groups();
    const std::uint64_t inside = groups.Size(Group);
    // group 0 holds every record, so this is the number of records outside the in-group. With
    // Group 0 it is zero.
    const std::uint64_t outside = groups.Size(0) - inside;
    const std::int32_t m = Counts.Mismatches();
    Out << "In-group " << groups.Name(Group) << ": " << inside << " records; out-group: " << outside
        << " records\n";
    Out << "probe_index\tprobe_name\tprobe";
    for (std::int32_t k = 0; k <= m; ++k)
        Out << "\tin_" << k;
    Out << "\tin_covered\tin_coverage";
    for (std::int32_t k = 0; k <= m; ++k)
        Out << "\tout_" << k;
    Out << "\tout_hit\n";
    for (std::size_t i = 0; i < Counts.Indexes(); ++i) {
        Out << i << '\t' << Labels[i].Name << '\t' << Labels[i].Sequence;
        std::uint64_t covered = 0, hit = 0;
        for (std::int32_t k = 0; k <= m; ++k) {
            covered += Counts.Hits(i, Group, k);
            Out << '\t' << Counts.Hits(i, Group, k);
        }
        Out << '\t' << covered << '\t' << Coverage(covered, inside);
        for (std::int32_t k = 0; k <= m; ++k) {
            // The out-group hits at each level are group 0's minus the in-group's. For example, 10
            // records hit in all and 7 in the in-group leave 3.
            const std::uint64_t out = Counts.Hits(i, 0, k) - Counts.Hits(i, Group, k);
            hit += out;
            Out << '\t' << out;
        }
        Out << '\t' << hit << '\n';
    }
}

} // namespace quintrel
