// Condensed record of one site line of a results file, and the widening of
// running extremes over several such records.
#pragma once

#include "text/TextUtils.hpp"

#include <cstdint>
#include <span>
#include <string_view>

namespace quintrel {

// All fields 0 stands for a target or a line without sites. Free energies in
// kcal/mol.
struct TSiteDesc {
    std::int32_t MinMis = 0;      // fewest mismatches of a site against the probe
    std::int32_t MaxMis = 0;      // most mismatches of a site against the probe
    double GMin = 0;              // lowest free energy: the most stable site
    double GMax = 0;              // highest free energy
    std::int32_t Ocurr = 0;       // sites on the line
    std::int32_t AcumMatches = 0; // bases of all sites that pair with the probe
};

// Number of fields a site line with `Count` sites needs: fields 0 to 2 always,
// then three per site (compressed form) or five per site after field 0
// (detailed form).
std::size_t SiteFieldsNeeded(std::int32_t Count, bool NewFormat);

// Condenses a site line split at "\" (field 0 the site count, field 2 the
// probe). `NewFormat` selects the compressed layout (site sequence and free
// energy at 3i+1, 3i+2) over the detailed one (5i-1, 5i). Throws
// InputError(without file or line) for a count that is not a non-negative
// decimal integer, too few fields, or a free energy that is not a number.
TSiteDesc ParseSite(std::span<const std::string_view> Data, bool NewFormat);
TSiteDesc ParseSite(const TArrayData &Data, bool NewFormat);

// Widens the extremes of `TestSiteDesc` to cover `SiteDesc`; strict
// comparisons, so equal values and NaN change nothing. Ocurr and AcumMatches
// stay.
void GetMinMax(const TSiteDesc &SiteDesc, TSiteDesc &TestSiteDesc);

} // namespace quintrel
