// The per-target summary report that sorvel prints.
#include "results/SummaryReport.hpp"

#include <cmath>
#include <cstdio>

namespace quintrel {

namespace {
// Separator of 79 dashes, printed above the column headings, below them and above the average row.
const std::string kRule(79, '-');

void PutLine(std::ostream &Out, std::string_view Text) {
    Out.write(Text.data(), static_cast<std::streamsize>(Text.size()));
    Out.put('\n');
}
} // namespace

// Text is right-aligned in a 12-character column by padding on the left. Example: "Average:" has 8
// characters and gets 4 leading spaces; a 15-character name gets none and pushes every number
// three columns right.
std::string FormatSummaryLine(std::string_view Text, std::int32_t Length, std::int32_t Probes,
                              const TSiteDesc &Desc, std::int32_t Sites) {
    std::string line;
    if (Text.size() < 12)
        line.assign(12 - Text.size(), ' ');
    line.append(Text);
    // Room for two doubles of any magnitude in "%.2f" (at most 313 characters each).
    char numbers[768];
    // snprintf returns the number of characters written. With 768 bytes for at most two
    // 313-character doubles plus the fixed-width fields, the row never reaches the end of the
    // buffer.
    int n = std::snprintf(numbers, sizeof numbers, "  %9d  %7d  %5d  %4d %10.2f  %6.2f %9d",
                          static_cast<int>(Length), static_cast<int>(Probes),
                          static_cast<int>(Desc.MinMis), static_cast<int>(Desc.MaxMis), Desc.GMin,
                          Desc.GMax, static_cast<int>(Sites));
    // A negative return means a formatting error; the row then holds only the padded text.
    if (n > 0)
        line.append(numbers, static_cast<std::size_t>(n));
    return line;
}

std::int32_t RoundedAverage(std::int64_t Sum, std::int32_t Count) {
    if (Count == 0)
        return 0;
    // nearbyint under the default rounding mode sends ties to the even integer.
    const double average = static_cast<double>(Sum) / static_cast<double>(Count);
    // Example: Sum 7, Count 2 gives 3.5, which becomes 4; Sum 5, Count 2 gives 2.5, which becomes
    // 2.
    return static_cast<std::int32_t>(std::nearbyint(average));
}

// The averages arrive already rounded. GeneralDesc supplies only the mismatch and free-energy
// extremes of the average row; the ParseLines rows are printed unchanged and in order between the
// rules.
void MakeReport(std::ostream &Out, const TTableparameters &TableParameters,
                const TSiteDesc &GeneralDesc, std::int32_t NoSeqs, std::int32_t AveLen,
                std::int32_t AveProbes, std::int32_t AveHits, const TStringList &ParseLines) {
    if (TableParameters.ProbeFile != "none")
        PutLine(Out, "Probe set = " + TableParameters.ProbeFile);
    PutLine(Out, "");
    PutLine(Out, "                                    Results summary:");
    PutLine(Out, kRule);
    PutLine(Out, "                                     Mismatches    Free energy");
    PutLine(Out, "                                                    [Kcal/mol]");
    PutLine(Out, "    Sequence     Length    Probes     Min  Max     Min      Max       Sites");
    PutLine(Out, kRule);
    for (const std::string &line : ParseLines)
        PutLine(Out, line);
    PutLine(Out, kRule);
    PutLine(Out, FormatSummaryLine("Average:", AveLen, AveProbes, GeneralDesc, AveHits));
    PutLine(Out, " ");
    PutLine(Out, "Total number of sequences analyzed = " + std::to_string(NoSeqs));
}

} // namespace quintrel
