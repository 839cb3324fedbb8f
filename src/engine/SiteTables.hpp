// The two per-site outputs of a run next to the results file: a tab-separated
// table with one header line, and BED6 for genome browsers (no header line),
// so that tables of several runs over parts of one target list join by
// keeping the first header and concatenating the rows.
#pragma once

#include "hybrid/RunTypes.hpp"
#include "text/OutputWriter.hpp"

#include <cstdint>
#include <functional>
#include <memory>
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
    std::int32_t TargetNumber = 0; // 1-based, in target-list order
};

// The header line of the sites table (no line end).
std::string SitesTableHeader();
// One row of the sites table (no line end): energies with two decimals.
std::string SitesTableLine(const TSiteRow &Row);
// One BED6 line (no line end): record, 0-based start, end, probe name (its
// index when unnamed), mismatches as score, strand.
std::string BedLine(const TSiteRow &Row);

// The span on the record's forward strand of a site of a `ProbeLength`-base
// probe at `Position` of `Strand` (complementary positions count on the
// reverse complement of a `RecordLength`-base record), 1-based, inclusive.
void ForwardSpan(TStrand Strand, std::int64_t Position, std::int64_t ProbeLength,
                 std::int64_t RecordLength, std::int64_t &Start, std::int64_t &End);

// Melting temperature of the probe over the site (the target strand 5'->3')
// under the mismatch model at sodium `Na` and strand concentration `Conc`,
// both mol/L.
double SiteTm(TOligoMismatch &Model, const std::string &Probe, const std::string &Site, double Na,
              double Conc);

// Takes the rows of a run in table order, for callers that keep them in
// memory instead of in a file (the Python module).
using TSiteRowSink = std::function<void(std::vector<TSiteRow> &&Rows)>;

// The sites table and the BED file of one run, each written only when its
// path is not empty; complete or absent like the results file. A sink, when
// given, gets the same rows as well.
class TSiteTables {
public:
    TSiteTables(const std::string &SitesFile, const std::string &BedFile,
                TSiteRowSink Sink = {});
    // Whether rows are wanted at all (they need not be made otherwise).
    bool Wanted() const { return FSites || FBed || FSink; }
    void Write(std::vector<TSiteRow> &&Rows);
    // Commits the run's results file together with both tables: all of
    // them, or none.
    void Commit(OutputWriter &Results);

private:
    std::unique_ptr<OutputWriter> FSites;
    std::unique_ptr<OutputWriter> FBed;
    TSiteRowSink FSink;
};

} // namespace quintrel
