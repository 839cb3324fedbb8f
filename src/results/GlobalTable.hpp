// The global table: one row per probe, one column per target, each cell
// saying whether, how often or with how many paired bases the probe binds.
#pragma once

#include "hybrid/RunTypes.hpp"
#include "results/TableParameters.hpp"
#include "text/OutputWriter.hpp"

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

namespace quintrel {

// From this many cells on, a table is built, filled and written on several
// threads: it costs in proportion to probes x targets, not to the results
// file.
inline constexpr std::size_t kLargeTable = std::size_t{1} << 16;

// The cells of a table as the results parser counts them, before any is
// written out as text: values [target][probe], and which are set (bit
// `target * probes + probe` of `Filled`, 64 to a word).
struct TCountedCells {
    std::size_t Probes = 0, Targets = 0;
    std::vector<std::int32_t> Values;
    std::vector<std::uint64_t> Filled;
    bool Set(std::size_t Target, std::size_t Probe) const {
        const std::size_t cell = Target * Probes + Probe;
        return (Filled[cell / 64] >> (cell % 64) & 1) != 0;
    }
};

// Indexed [row][column] as text. Row 0 holds the target titles from column
// 1; column 0 of row p + 1 holds probe p; the last row and the last column
// are spare; an empty cell is one no site line set. The parser hands its
// cells over counted (SetCounted): they are written out as text only when a
// row past the titles is asked for, and the writer reads them as they are.
class TGlobalTable {
public:
    using TRow = std::vector<std::string>;

    TGlobalTable() = default;
    TGlobalTable(std::size_t Rows, const TRow &Row) : rows_(Rows, Row) {}
    TGlobalTable(std::initializer_list<TRow> Rows) : rows_(Rows) {}

    std::size_t size() const { return counted_ ? counted_->Probes + 2 : rows_.size(); }
    bool empty() const { return size() == 0; }
    TRow &operator[](std::size_t Row) {
        Spell(Row);
        return rows_[Row];
    }
    const TRow &operator[](std::size_t Row) const {
        Spell(Row);
        return rows_[Row];
    }
    void push_back(TRow Row) {
        Spell(1);
        rows_.push_back(std::move(Row));
    }
    template <class... TArgs> TRow &emplace_back(TArgs &&...Args) {
        Spell(1);
        return rows_.emplace_back(std::forward<TArgs>(Args)...);
    }
    void clear() {
        rows_.clear();
        counted_.reset();
    }
    friend bool operator==(const TGlobalTable &A, const TGlobalTable &B);

    // The whole table from `Titles` (row 0: "", the titles, the spare
    // column), the probes (column 0) and the counted cells.
    void SetCounted(TRow Titles, const TProbes &Probes, TCountedCells Cells);
    // The counted cells and the probes' labels, while no row but the titles'
    // has been asked for as text; else null.
    const TCountedCells *Counted() const { return counted_ ? &counted_->Cells : nullptr; }
    std::string_view Label(std::size_t Probe) const {
        return std::string_view(counted_->Labels).substr(
            counted_->LabelStarts[Probe], counted_->LabelStarts[Probe + 1] - counted_->LabelStarts[Probe]);
    }

private:
    struct TCountedForm {
        std::size_t Probes = 0;
        std::string Labels; // the probes one after the other
        std::vector<std::size_t> LabelStarts; // probe p is [LabelStarts[p], LabelStarts[p + 1])
        TCountedCells Cells;
    };
    // Row 0 stays text all along; any other row turns the whole table to text.
    void Spell(std::size_t Row) const {
        if (Row != 0 && counted_)
            SpellAll();
    }
    void SpellAll() const;

    mutable std::vector<TRow> rows_;
    // Shared by copies, never changed: a table spelled out lets go of it.
    mutable std::shared_ptr<const TCountedForm> counted_;
};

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
