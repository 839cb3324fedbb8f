// One site line of a results file condensed to its mismatches, energy and
// bases.
#include "results/SiteRecord.hpp"

#include "hybrid/SiteMismatches.hpp"
#include "results/FieldNumbers.hpp"
#include "results/QuotedText.hpp"
#include "text/Errors.hpp"

#include <string>
#include <vector>

namespace quintrel {

namespace {
[[noreturn]] void SiteError(std::string reason) {
    throw InputError("", 0, std::move(reason));
}

std::int32_t ReadSiteCount(std::string_view Field) {
    std::int32_t count = 0;
    if (!ParseDecimalInt(Field, count))
        SiteError("site count " + QuotedText(Field) + " is not a decimal integer");
    if (count < 0)
        SiteError("site count " + std::to_string(count) + " is negative");
    return count;
}
} // namespace

std::size_t SiteFieldsNeeded(std::int32_t Count, bool NewFormat) {
    std::size_t n = static_cast<std::size_t>(Count);
    std::size_t needed = NewFormat ? 3 + 3 * n : 1 + 5 * n;
    return needed < 3 ? 3 : needed;
}

TSiteDesc ParseSite(std::span<const std::string_view> Data, bool NewFormat) {
    if (Data.empty())
        SiteError("site line has no fields");
    const std::int32_t n = ReadSiteCount(Data[0]);
    if (Data.size() < SiteFieldsNeeded(n, NewFormat))
        SiteError("site line with " + std::to_string(n) + " sites needs " +
                  std::to_string(SiteFieldsNeeded(n, NewFormat)) + " fields, found " +
                  std::to_string(Data.size()));
    TSiteDesc desc;
    const std::string_view probe = Data[2];
    std::int64_t matches = 0; // wide, so that no line of long sites can overflow it
    for (std::int32_t i = 1; i <= n; ++i) {
        const std::size_t at =
            NewFormat ? 3 * static_cast<std::size_t>(i) + 1 : 5 * static_cast<std::size_t>(i) - 1;
        const std::string_view site = Data[at];
        double g = 0;
        if (!ParseDecimalReal(Data[at + 1], g))
            SiteError("free energy " + QuotedText(Data[at + 1]) + " of site " + std::to_string(i) +
                      " is not a number");
        const std::int32_t m = Compare(probe, site);
        matches += static_cast<std::int64_t>(site.size()) - m;
        if (i == 1) {
            desc.MinMis = desc.MaxMis = m;
            desc.GMin = desc.GMax = g;
            continue;
        }
        if (m < desc.MinMis)
            desc.MinMis = m;
        if (m > desc.MaxMis)
            desc.MaxMis = m;
        if (g < desc.GMin)
            desc.GMin = g;
        if (g > desc.GMax)
            desc.GMax = g;
    }
    desc.Ocurr = n;
    desc.AcumMatches = static_cast<std::int32_t>(matches);
    return desc;
}

TSiteDesc ParseSite(const TArrayData &Data, bool NewFormat) {
    std::vector<std::string_view> views(Data.begin(), Data.end());
    return ParseSite(std::span<const std::string_view>(views), NewFormat);
}

void GetMinMax(const TSiteDesc &SiteDesc, TSiteDesc &TestSiteDesc) {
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
