// The two per-site outputs of a run next to the results file: a tab-separated
// table with one header line, and BED6 for genome browsers (no header line),
// so that tables of several runs over parts of one target list join by
// keeping the first header and concatenating the rows.
#pragma once

#include "hybrid/RunTypes.hpp"
#include "text/OutputWriter.hpp"
#include "thermo/Conditions.hpp"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quintrel {

class TOligoMismatch;

// One site written to the results file, placed on its record.
struct TSiteRow {
    std::string TargetFile; // as in the target list
    std::string Record;     // record name: its header up to the first blank
    std::int32_t ProbeIndex = 0;
    std::string ProbeName; // empty when the probe file has no names
    std::string Probe;
    char Strand = '+';      // '+': the probe's own sequence lies on the forward strand
    std::int64_t Start = 0; // 1-based, inclusive, on the record's forward strand
    std::int64_t End = 0;
    std::int32_t Mismatches = 0; // as the results reader counts them
    std::string Site;            // the bases as the results file writes them
    double G = 0.0;              // kcal/mol
    double Tm = 0.0;             // degrees Celsius
    // With a temperature in the conditions: the free energy there (kcal/mol)
    // and the fraction of strands bound.
    std::optional<double> GibbsT;
    double Bound = 0.0;
    std::int32_t TargetNumber = 0; // 1-based, in target-list order
};

// The header line of the sites table (no line end); with a temperature in
// the conditions it ends in two more columns, gibbs_t and bound.
std::string SitesTableHeader(bool WithTemperature = false);
// One row of the sites table (no line end): energies with two decimals, the
// fraction bound with four, present when the row has GibbsT.
std::string SitesTableLine(const TSiteRow &Row);
// One BED6 line (no line end): record, 0-based start, end, probe name (its
// index when unnamed), mismatches as score, strand.
std::string BedLine(const TSiteRow &Row);

// The span on the record's forward strand of a site of a `ProbeLength`-base
// probe at `Position` of `Strand` (complementary positions count on the
// reverse complement of a `RecordLength`-base record), 1-based, inclusive.
void ForwardSpan(TStrand Strand, std::int64_t Position, std::int64_t ProbeLength,
                 std::int64_t RecordLength, std::int64_t &Start, std::int64_t &End);

// Tm of `ScoredProbe` (the plain probe a degenerate one is scored as at this
// site; the row's probe otherwise) over its site (the target strand 5'->3')
// under the mismatch model, in `Conditions` at strand concentration `Conc` (mol/L), as
// oligo gives it; with a temperature in the conditions also GibbsT and Bound.
void SiteThermodynamics(TOligoMismatch &Model, const std::string &ScoredProbe,
                        const TConditions &Conditions, double Conc, TSiteRow &Row);

// Takes the rows of a run in table order, for callers that keep them in
// memory instead of in a file (the Python module).
using TSiteRowSink = std::function<void(std::vector<TSiteRow> &&Rows)>;

// The sites table and the BED file of one run, each written only when its
// path is not empty; complete or absent like the results file. A sink, when
// given, gets the same rows as well.
class TSiteTables {
public:
    TSiteTables(const std::string &SitesFile, const std::string &BedFile,
                bool WithTemperature = false, TSiteRowSink Sink = {});
    // Whether rows are wanted at all (they need not be made otherwise).
    bool Wanted() const { return FSites || FBed || FSink; }
    void Write(std::vector<TSiteRow> &&Rows);
    void Write(const std::vector<TSiteRow> &Rows) { Write(std::vector<TSiteRow>(Rows)); }
    // Commits the run's other outputs (null entries skipped) together with
    // both tables: all of them, or none.
    void Commit(const std::vector<OutputWriter *> &With);

private:
    std::unique_ptr<OutputWriter> FSites;
    std::unique_ptr<OutputWriter> FBed;
    TSiteRowSink FSink;
};

} // namespace quintrel
