// The probe x target heatmap: per cell the fewest mismatches of the probe's
// sites in the target and their number, read from a results file, and the
// standalone SVG picture of it.
#pragma once

#include "hybrid/RunTypes.hpp"
#include "results/SiteRecord.hpp"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace quintrel {

struct THeatmapCell {
    std::int32_t MinMis = -1; // fewest mismatches of a site; below 0: no site
    std::int32_t Sites = 0;   // sites of the probe in the target
};

struct THeatmap {
    std::string ResultsName;               // file name of the results file, for the title
    std::string MismatchRule;              // the run's rule, as the results header words it
    std::vector<std::string> RowLabels;    // one per probe row, top to bottom
    std::vector<std::string> ColumnLabels; // one per target, left to right
    std::vector<THeatmapCell> Cells;       // row by row: [row * columns + column]
    // Per row: a marker probe ("X" or "E" first), which the run reports in
    // every target without searching it; its "sites" say nothing about binding.
    std::vector<bool> MarkerRows;
    // Row of each probe of the list; kNoRow for an empty probe.
    static constexpr std::size_t kNoRow = static_cast<std::size_t>(-1);
    std::vector<std::size_t> RowOfProbe;

    const THeatmapCell &At(std::size_t Row, std::size_t Column) const {
        return Cells[Row * ColumnLabels.size() + Column];
    }
    // Records the cell of one site line as the results parser reports it
    // (0-based target, probe index); a later line for the same cell replaces it.
    void Take(std::size_t Target, std::int32_t Probe, const TSiteDesc &Desc);
    // The largest MinMis of any cell with a site outside the marker rows; 0
    // when no such cell has one.
    std::int32_t MaxMismatches() const;
};

// Row labels of the probes: the name where `Names` gives a non-empty one for
// that probe (`Names` may be shorter than `Probes`, or empty), the sequence
// otherwise.
std::vector<std::string> HeatmapRowLabels(const TProbes &Probes,
                                          const std::vector<std::string> &Names);

// An empty map of a run of `KEFFileName`: one row per non-empty probe (an
// empty probe has no row, as in the global table), labelled by
// `RowLabels[probe]`; `Targets` columns, whose labels the caller sets; the
// title from the file's name. The cells are filled by Take while the results
// parser reads the file.
THeatmap StartHeatmap(const std::string &KEFFileName, const TProbes &Probes,
                      const std::vector<std::string> &RowLabels, std::size_t Targets);
// The run's mismatch rule as the header of the results file words it (the
// detailed form records none). Throws IoError.
std::string HeatmapMismatchRule(const std::string &KEFFileName);

// Geometry of the picture in SVG user units (pixels at zoom 1), all integers
// so that the cell edges fall on pixel edges.
struct THeatmapLayout {
    int CellWidth = 0, CellHeight = 0; // cell pitch, including the gap between cells
    int GridLeft = 0, GridTop = 0;     // top-left corner of cell (0, 0)
    int Width = 0, Height = 0;         // of the whole picture
    // Centre of a cell.
    int CentreX(std::size_t Column) const {
        return GridLeft + static_cast<int>(Column) * CellWidth + CellWidth / 2;
    }
    int CentreY(std::size_t Row) const {
        return GridTop + static_cast<int>(Row) * CellHeight + CellHeight / 2;
    }
};
THeatmapLayout LayoutHeatmap(const THeatmap &Map);

// Fill of a cell: "#rrggbb" on a sequential scale from 0 (darkest) to
// `MaxMis` (lightest); a MinMis below 0 (no site) has a grey off the scale.
std::string HeatmapColour(std::int32_t MinMis, std::int32_t MaxMis);
// Fill of a cell with a site in a marker row, off the scale too.
extern const char *const kHeatmapMarkerColour;

// The whole SVG 1.1 document. Label text is escaped for XML; bytes that are
// not UTF-8 or are control characters show as U+FFFD.
std::string HeatmapSvg(const THeatmap &Map);

// Writes HeatmapSvg(Map) to `FileName` whole or not at all. Throws IoError.
void SaveHeatmapPlot(const std::string &FileName, const THeatmap &Map);

} // namespace quintrel
