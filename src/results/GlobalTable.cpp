// The probe x target global table that sorvel writes (CSV).
#include "results/GlobalTable.hpp"

#include "text/OutputWriter.hpp"
#include "text/Threads.hpp"

#include <algorithm>
#include <string_view>

namespace quintrel {

namespace {
// A large table is laid out on every thread, this many rows at a time.
constexpr std::size_t kRoundRows = 512;
} // namespace

void SaveGlobalTable(TGlobalTable &GlobalTable, const TTableparameters &TableParameters,
                     const TProbes &Probes) {
    OutputWriter file(TableParameters.GlobalFile);
    WriteGlobalTable(GlobalTable, TableParameters, Probes, file);
    file.Commit();
}

void WriteGlobalTable(TGlobalTable &GlobalTable, const TTableparameters &TableParameters,
                      const TProbes &Probes, OutputWriter &file) {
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
