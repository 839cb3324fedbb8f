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

// A position field as the engine writes it: a 1-based position in decimal
// followed by the strand letter "d" or "c", or "-1" alone (a sentinel line).
inline bool IsPositionField(std::string_view Field) {
    if (Field.size() < 2)
        return false;
    if (Field == "-1")
        return true;
    const char strand = Field.back();
    if (strand != 'd' && strand != 'c')
        return false;
    for (std::size_t i = 0; i + 1 < Field.size(); ++i)
        if (Field[i] < '0' || Field[i] > '9')
            return false;
    return true;
}

// Number of fields a site line with `Count` sites needs: fields 0 to 2 always,
// then three per site (compressed form) or five per site after field 0
// (detailed form).
std::size_t SiteFieldsNeeded(std::int32_t Count, bool NewFormat);

// Condenses a site line split at "\" (field 0 the site count, field 2 the
// probe). `NewFormat` selects the compressed layout (site sequence and free
// energy at 3i+1, 3i+2) over the detailed one (5i-1, 5i). Throws
// InputError(without file or line) for a count that is not a non-negative
// decimal integer, too few fields, a position that is not IsPositionField, a
// site sequence whose length differs from the probe's, or a free energy that
// is not a number.
TSiteDesc ParseSite(std::span<const std::string_view> Data, bool NewFormat);
TSiteDesc ParseSite(const TArrayData &Data, bool NewFormat);

// The site line of the common shape read straight from its text in one pass,
// without splitting it first: every field up to the last one the count needs
// is non-empty, carries no blanks at its ends and holds a number in its short
// form where a number is due, and its positions and site lengths are sound.
// Fills `Desc`, `ProbeIndex` (field 1) and
// `Probe` (field 2) exactly as splitting and ParseSite would, and returns
// true; returns false, having changed nothing the caller may use, for any
// other line, which then goes the general way (and meets its error there).
bool ParseSiteLine(std::string_view Line, bool NewFormat, TSiteDesc &Desc, std::int32_t &ProbeIndex,
                   std::string_view &Probe);

// ParseSiteLine on the line at the front of `Text`, which ends at the first
// "\n" or, with `AtEnd`, at the end of `Text`. Returns the bytes the line
// takes with its "\n", or 0 where ParseSiteLine would return false or the
// line's end is not in `Text`.
std::size_t ParseSiteLineAt(std::string_view Text, bool AtEnd, bool NewFormat, TSiteDesc &Desc,
                            std::int32_t &ProbeIndex, std::string_view &Probe);

// Widens the extremes of `TestSiteDesc` to cover `SiteDesc`; strict
// comparisons, so equal values and NaN change nothing. Ocurr and AcumMatches
// stay. Inline: the results parser widens two records with every site line.
inline void GetMinMax(const TSiteDesc &SiteDesc, TSiteDesc &TestSiteDesc) {
    if (SiteDesc.MinMis < TestSiteDesc.MinMis)
        TestSiteDesc.MinMis = SiteDesc.MinMis;
    if (SiteDesc.MaxMis > TestSiteDesc.MaxMis)
        TestSiteDesc.MaxMis = SiteDesc.MaxMis;
    if (SiteDesc.GMin < TestSiteDesc.GMin)
        TestSiteDesc.GMin = SiteDesc.GMin;
    if (SiteDesc.GMax > TestSiteDesc.GMax)
        TestSiteDesc.GMax = SiteDesc.GMax;
}

} // namespace quintrel
