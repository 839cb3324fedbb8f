// Row layouts and writers of the sites table and the BED file.
#include "engine/SiteTables.hpp"

#include "text/TextUtils.hpp"
#include "thermo/DuplexEquilibrium.hpp"
#include "thermo/OligoMismatch.hpp"

namespace quintrel {

// The column order must match the fields SitesTableLine writes, or rows and header fall out of
// line.
std::string SitesTableHeader(bool WithTemperature) {
    return std::string("target_file\trecord\tprobe_index\tprobe_name\tprobe\tstrand\tstart\t"
                       "end\tmismatches\tsite\tdG\tTm") +
           (WithTemperature ? "\tgibbs_t\tbound" : "");
}

std::string SitesTableLine(const TSiteRow &Row) {
    std::string line;
    // Only a size hint; a longer row still grows the string.
    line.reserve(96 + Row.TargetFile.size() + Row.Probe.size() + Row.Site.size());
    // Every column passed through field ends in a tab, so the last column (Tm, or bound) is
    // appended directly to leave no trailing tab, and the temperature columns add their own
    // leading tabs.
    auto field = [&line](std::string_view text) {
        line += text;
        line += '\t';
    };
    field(Row.TargetFile);
    field(Row.Record);
    field(std::to_string(Row.ProbeIndex));
    field(Row.ProbeName);
    field(Row.Probe);
    field(std::string_view(&Row.Strand, 1));
    field(std::to_string(Row.Start));
    field(std::to_string(Row.End));
    field(std::to_string(Row.Mismatches));
    field(Row.Site);
    field(FormatReal("%.2f", Row.G)); // the digits of the results file
    // Adding 0.0 turns a negative zero into +0, so it prints 0.00 rather than -0.00.
    line += FormatReal("%.2f", Row.Tm + 0.0);
    if (Row.GibbsT) {
        line += '\t';
        line += FormatReal("%.2f", *Row.GibbsT + 0.0);
        line += '\t';
        line += FormatReal("%.4f", Row.Bound + 0.0);
    }
    return line;
}

std::string BedLine(const TSiteRow &Row) {
    // BED starts are 0-based with an exclusive end, so only Start moves: a site at 11..30 is
    // written as 10 and 30.
    return Row.Record + '\t' + std::to_string(Row.Start - 1) + '\t' + std::to_string(Row.End) +
           '\t' + (Row.ProbeName.empty() ? std::to_string(Row.ProbeIndex) : Row.ProbeName) + '\t' +
           std::to_string(Row.Mismatches) + '\t' + Row.Strand;
}

void ForwardSpan(TStrand Strand, std::int64_t Position, std::int64_t ProbeLength,
                 std::int64_t RecordLength, std::int64_t &Start, std::int64_t &End) {
    // A complementary position counts from the far end of the record: with RecordLength 100,
    // Position 1 and ProbeLength 20, Start = 100 - 1 - 20 + 2 = 81 and End = 100.
    Start = Strand == TStrand::tsDirect ? Position : RecordLength - Position - ProbeLength + 2;
    End = Start + ProbeLength - 1;
}

void SiteThermodynamics(TOligoMismatch &Model, const std::string &ScoredProbe,
                        const TConditions &Conditions, double Conc, TSiteRow &Row) {
    // Model is passed in and may still hold the previous site's settings, so each input is set
    // again on every call.
    Model.SetConditions(Conditions);
    Model.SetConc(Conc);
    Model.SetOligonucleotide(ScoredProbe);
    Model.SetComplement(Row.Site);
    Model.SetCheckEnds(true);
    Row.Tm = Model.GetTm(); // analyses the duplex as oligo does on its first total
    // Without a temperature, GibbsT and Bound stay as the row had them.
    if (!Conditions.Temperature)
        return;
    // GibbsT and Bound both come from the same duplex totals and this site's Tm.
    const TDuplexTotals duplex = Model.GetDuplexTotals();
    Row.GibbsT = GibbsAt(duplex, Row.Tm, *Conditions.Temperature);
    Row.Bound = FractionBound(duplex, Row.Tm, *Conditions.Temperature);
}

TSiteTables::TSiteTables(const std::string &SitesFile, const std::string &BedFile,
                         bool WithTemperature, TSiteRowSink Sink)
    : FSink(std::move(Sink)) {
    // The header is written as soon as the table opens, so a run with no sites still gives a table
    // with its header; BED has no header.
    if (!SitesFile.empty()) {
        FSites = std::make_unique<OutputWriter>(SitesFile);
        FSites->WriteLine(SitesTableHeader(WithTemperature));
    }
    if (!BedFile.empty())
        FBed = std::make_unique<OutputWriter>(BedFile);
}

// Each row goes to both files; the rows are moved to the sink only after the loop has read them,
// and an empty batch is not passed on.
void TSiteTables::Write(std::vector<TSiteRow> &&Rows) {
    for (const TSiteRow &row : Rows) {
        if (FSites)
            FSites->WriteLine(SitesTableLine(row));
        if (FBed)
            FBed->WriteLine(BedLine(row));
    }
    if (FSink && !Rows.empty())
        FSink(std::move(Rows));
}

// Either table pointer may be null when its path was empty; CommitAll skips null entries.
void TSiteTables::Commit(const std::vector<OutputWriter *> &With) {
    std::vector<OutputWriter *> all = With;
    all.push_back(FSites.get());
    all.push_back(FBed.get());
    OutputWriter::CommitAll(all);
}

} // namespace quintrel
