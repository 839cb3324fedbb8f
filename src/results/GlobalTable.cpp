// The probe x target global table that sorvel writes (CSV).
#include "results/GlobalTable.hpp"

#include "text/OutputWriter.hpp"
#include "text/Threads.hpp"

#include <algorithm>
#include <charconv>
#include <memory>
#include <string_view>

namespace quintrel {

namespace {
// A large table of text rows is laid out on every thread, this many rows at a time.
constexpr std::size_t kRoundRows = 512;

// A cell's text; a cell no site line set reads "0", as a count of 0 does,
// so that whether a cell is set is no branch.
inline char *PutCell(char *at, bool set, std::int32_t value) {
    value = set ? value : 0;
    if (value >= 0 && value < 10)
        *at++ = static_cast<char>('0' + value);
    else
        at = std::to_chars(at, at + 11, value).ptr;
    *at++ = ',';
    return at;
}

// Rows of probes [begin, end) of a counted table, as WriteGlobalTable lays
// out text rows. Each row is put together in room for its longest cells
// ("-2147483648,") and then appended: room for the longest of every row at
// once would be several times the text.
std::string CountedRows(const TGlobalTable &table, const TCountedCells &cells, std::size_t begin,
                        std::size_t end) {
    std::string out;
    out.reserve((end - begin) * (cells.Targets * 2 + 32));
    std::size_t room = 0;
    std::unique_ptr<char[]> row;
    for (std::size_t p = begin; p < end; ++p) {
        const std::string_view label = table.Label(p);
        if (label.empty())
            continue;
        const std::size_t longest = label.size() + 2 + cells.Targets * 12;
        if (longest > room) {
            room = std::max(longest, 2 * room);
            row = std::make_unique_for_overwrite<char[]>(room);
        }
        char *at = std::copy(label.begin(), label.end(), row.get());
        *at++ = ',';
        for (std::size_t t = 0, cell = p; t < cells.Targets; ++t, cell += cells.Probes)
            at = PutCell(at, (cells.Filled[cell / 64] >> (cell % 64) & 1) != 0, cells.Values[cell]);
        *at++ = '\n';
        out.append(row.get(), static_cast<std::size_t>(at - row.get()));
    }
    return out;
}

// A counted table written straight from its cells, its rows shared out
// among the threads and written in order.
void WriteCounted(const TGlobalTable &table, const TCountedCells &cells, std::size_t probes,
                  std::size_t threads, OutputWriter &file) {
    const std::size_t rows = std::min(probes, cells.Probes);
    std::vector<std::string> text(std::max<std::size_t>(1, std::min(threads, rows)));
    ForEachSlice(rows, rows * cells.Targets < kLargeTable ? 1 : threads,
                 [&](std::size_t slice, std::size_t begin, std::size_t end) {
                     text[slice] = CountedRows(table, cells, begin, end);
                 });
    for (const std::string &part : text)
        file.Write(part);
}
} // namespace

void TGlobalTable::SetCounted(TRow Titles, const TProbes &Probes, TCountedCells Cells) {
    auto counted = std::make_shared<TCountedForm>();
    counted->Probes = Probes.size();
    counted->LabelStarts.reserve(Probes.size() + 1);
    std::size_t bytes = 0;
    for (const std::string &probe : Probes)
        bytes += probe.size();
    counted->Labels.reserve(bytes);
    for (const std::string &probe : Probes) {
        counted->LabelStarts.push_back(counted->Labels.size());
        counted->Labels += probe;
    }
    counted->LabelStarts.push_back(counted->Labels.size());
    counted->Cells = std::move(Cells);
    rows_.clear();
    rows_.push_back(std::move(Titles));
    counted_ = std::move(counted);
}

void TGlobalTable::SpellAll() const {
    const TCountedForm &counted = *counted_;
    const TCountedCells &cells = counted.Cells;
    const std::size_t columns = rows_[0].size();
    rows_.resize(counted.Probes + 2, TRow(columns));
    char digits[16];
    for (std::size_t p = 0; p < counted.Probes; ++p) {
        TRow &row = rows_[p + 1];
        row[0] = Label(p);
        for (std::size_t t = 0; t < cells.Targets; ++t)
            if (cells.Set(t, p)) {
                const std::to_chars_result to =
                    std::to_chars(digits, digits + sizeof digits, cells.Values[t * cells.Probes + p]);
                row[t + 1].assign(digits, static_cast<std::size_t>(to.ptr - digits));
            }
    }
    counted_.reset();
}

bool operator==(const TGlobalTable &A, const TGlobalTable &B) {
    if (A.size() != B.size())
        return false;
    A.Spell(1);
    B.Spell(1);
    return A.rows_ == B.rows_;
}

void SaveGlobalTable(TGlobalTable &GlobalTable, const TTableparameters &TableParameters,
                     const TProbes &Probes) {
    OutputWriter file(TableParameters.GlobalFile);
    WriteGlobalTable(GlobalTable, TableParameters, Probes, file);
    file.Commit();
}

void WriteGlobalTable(TGlobalTable &GlobalTable, const TTableparameters &TableParameters,
                      const TProbes &Probes, OutputWriter &file) {
    if (const TCountedCells *cells = GlobalTable.Counted()) {
        std::string titles = "sequences";
        for (std::size_t c = 0; c <= cells->Targets; ++c) {
            titles += GlobalTable[0][c];
            titles += ',';
        }
        titles += '\n';
        file.Write(titles);
        WriteCounted(GlobalTable, *cells, Probes.size(), ThreadsFor(TableParameters.Threads), file);
        GlobalTable.clear();
        return;
    }
    // Columns come from row 1, which every table sized by the parser has.
    const std::size_t targets =
        GlobalTable.size() > 1 && GlobalTable[1].size() >= 2 ? GlobalTable[1].size() - 2 : 0;
    std::string line = "sequences";
    for (std::size_t c = 0; c <= targets && !GlobalTable.empty(); ++c) {
        line += GlobalTable[0][c];
        line += ',';
    }
    line += '\n';
    file.Write(line);
    // Rows are written a round at a time, the round's rows laid out on every
    // thread and then written in order. Each row is let go as soon as it is
    // laid out, while it is still in cache: a second pass over the table to
    // empty it cost as much again.
    const std::size_t rows = std::min(Probes.size() + 1, GlobalTable.size());
    const std::size_t threads =
        rows * targets < kLargeTable ? 1 : ThreadsFor(TableParameters.Threads);
    std::vector<std::string> text(threads);
    const auto layOut = [&](std::size_t first, std::size_t slice, std::size_t begin,
                            std::size_t end) {
        std::string &out = text[slice];
        out.clear();
        for (std::size_t j = first + begin; j < first + end; ++j) {
            std::vector<std::string> &row = GlobalTable[j];
            if (row[0].empty())
                continue;
            out += row[0];
            out += ',';
            for (std::size_t c = 1; c <= targets; ++c) {
                out += row[c].empty() ? std::string_view("0") : std::string_view(row[c]);
                out += ',';
            }
            out += '\n';
            std::vector<std::string>().swap(row);
        }
    };
    for (std::size_t first = 0; first < rows; first += kRoundRows) {
        const std::size_t count = std::min(kRoundRows, rows - first);
        ForEachSlice(count, threads, [&](std::size_t slice, std::size_t begin, std::size_t end) {
            layOut(first, slice, begin, end);
        });
        for (std::size_t slice = 0; slice < std::min(threads, count); ++slice)
            file.Write(text[slice]);
    }
    GlobalTable.clear();
}

} // namespace quintrel
