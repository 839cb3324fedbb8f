// The fixed-width summary printed after a results file has been read: one
// line per target, an average line and the number of targets.
#pragma once

#include "results/SiteRecord.hpp"
#include "results/TableParameters.hpp"

#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>

namespace quintrel {

// One row of the report: Sequence, Length, Probes, Min/Max mismatches,
// Min/Max free energy (kcal/mol, two decimals), Sites. A text longer than 12
// characters widens its column instead of being cut.
std::string FormatSummaryLine(std::string_view Text, std::int32_t Length, std::int32_t Probes,
                              const TSiteDesc &Desc, std::int32_t Sites);

// Sum / Count rounded to the nearest integer, a tie to the even one; 0 when
// Count is 0 (a results file without targets).
std::int32_t RoundedAverage(std::int64_t Sum, std::int32_t Count);

// Prints the whole summary block. The probe file line is left out when
// ProbeFile is "none".
void MakeReport(std::ostream &Out, const TTableparameters &TableParameters,
                const TSiteDesc &GeneralDesc, std::int32_t NoSeqs, std::int32_t AveLen,
                std::int32_t AveProbes, std::int32_t AveHits, const TStringList &ParseLines);

} // namespace quintrel
