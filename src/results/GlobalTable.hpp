// The global table: one row per probe, one column per target, each cell
// saying whether, how often or with how many paired bases the probe binds.
#pragma once

#include "hybrid/RunTypes.hpp"
#include "results/TableParameters.hpp"
#include "text/OutputWriter.hpp"

#include <cstddef>
#include <string>
#include <vector>

namespace quintrel {

// Indexed [row][column]. Row 0 holds the target titles from column 1; column
// 0 of row p + 1 holds probe p; the last row and the last column are spare.
using TGlobalTable = std::vector<std::vector<std::string>>;

// From this many cells on, a table is built, filled and written on several
// threads: it costs in proportion to probes x targets, not to the results
// file, and most of that cost is the kernel handing out its pages.
inline constexpr std::size_t kLargeTable = std::size_t{1} << 16;

// Writes `GlobalTable` as comma-separated text to `GlobalFile` (created or
// truncated), every field followed by ",", empty cells as "0", rows with an
// empty label left out; then empties the table. Throws IoError.
void SaveGlobalTable(TGlobalTable &GlobalTable, const TTableparameters &TableParameters,
                     const TProbes &Probes);

// SaveGlobalTable's text written to `File`, which the caller commits: a run
// with other outputs commits them all only once all are written.
void WriteGlobalTable(TGlobalTable &GlobalTable, const TTableparameters &TableParameters,
                      const TProbes &Probes, OutputWriter &File);

} // namespace quintrel
