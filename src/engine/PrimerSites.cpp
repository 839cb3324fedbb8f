// The primer search of the in-silico PCR over the probe search's core.
#include "engine/PrimerSites.hpp"

#include "engine/SeedSearch.hpp"
#include "engine/SiteTables.hpp"
#include "hybrid/SiteMismatches.hpp"
#include "thermo/OligoModel.hpp"

#include <algorithm>
#include <map>

namespace quintrel {

std::int32_t ThreePrimeMismatches(std::string_view Primer, std::string_view Site,
                                  std::int32_t Bases) {
    // The primer's 3' base faces the site's first character.
    const std::size_t k =
        std::min<std::size_t>(static_cast<std::size_t>(std::max(Bases, 0)), Primer.size());
    if (k == 0)
        return 0;
    return Compare(Primer.substr(Primer.size() - k), Site.substr(0, k));
}

TPrimerPlan::TPrimerPlan(std::vector<std::string> Primers, const TPrimerRules &Rules)
    : FPrimers(std::move(Primers)), FRules(Rules) {
    std::map<std::int32_t, std::size_t> groupOf;
    for (const std::string &primer : FPrimers) {
        TEntry entry;
        const auto len = static_cast<std::int32_t>(primer.size());
        const std::int32_t wordSize = CalculateWordSize(len, Rules.Mismatches);
        if (wordSize == 0)
            entry.Why = std::to_string(Rules.Mismatches) +
                        " mismatches leave no seed word in its " + std::to_string(len) + " bases";
        else if (primer.size() > MaxOligoLength)
            entry.Why = "it has " + std::to_string(len) + " bases, more than the " +
                        std::to_string(MaxOligoLength) + " the energy model takes";
        if (entry.Why.empty()) {
            entry.HitCutoff = CalculateHitCutoff(len, wordSize, Rules.Mismatches);
            entry.Words = ProbeWords(primer, wordSize);
            auto [it, fresh] = groupOf.try_emplace(wordSize, FWordSizes.size());
            if (fresh)
                FWordSizes.push_back(wordSize);
            entry.Group = it->second;
        }
        FEntries.push_back(std::move(entry));
    }
}

TPrimerSiteFinder::TPrimerSiteFinder(const TPrimerPlan &Plan, const std::string &NNFile,
                                     const std::string &NNInitFile)
    : FPlan(Plan), FDna(NNFile, NNInitFile) {}

std::vector<TPrimerSite> TPrimerSiteFinder::Find(std::size_t Primer, std::string_view Bases,
                                                 std::uint64_t Serial, const TWordIndex &Index) {
    const std::string &primer = FPlan.Primer(Primer);
    const TPrimerPlan::TEntry &entry = FPlan.Entry(Primer);
    const TPrimerRules &rules = FPlan.Rules();
    if (FSerial != Serial) {
        FDna.SetSequence(std::string(Bases));
        FSerial = Serial;
    }
    FSites.Clear();
    FHybSites.Clear();
    const auto length = static_cast<std::int32_t>(Bases.size());
    HashProbe(FVotes, primer, entry.Words, Index, length, entry.HitCutoff, TStrand::tsboth, FSites);
    KefHybridization(FDna, FSites, primer, static_cast<std::int32_t>(Primer), rules.Mismatches,
                     rules.GCutoff, TAllowed::minorequal, TResultStorage::rsAllSites, FHybSites);
    std::vector<TPrimerSite> found;
    for (FHybSites.First(); FHybSites.Status() != linked::TStatus::EOL; FHybSites.Next()) {
        const THybSite hyb = FHybSites.GetSite();
        if (ThreePrimeMismatches(primer, hyb.Sequence, rules.ThreePrime) > 0)
            continue;
        TPrimerSite site;
        site.Plus = hyb.Strand == TStrand::tsDirect;
        ForwardSpan(hyb.Strand, hyb.Position, static_cast<std::int64_t>(primer.size()), length,
                    site.Start, site.End);
        site.Mismatches = Compare(primer, hyb.Sequence);
        site.G = hyb.G;
        site.Tm = SiteTm(FDna.OligoMismatch(), primer, hyb.Sequence, rules.Na, rules.Conc);
        found.push_back(site);
    }
    std::sort(found.begin(), found.end(), [](const TPrimerSite &a, const TPrimerSite &b) {
        return a.Start != b.Start ? a.Start < b.Start : a.Plus > b.Plus;
    });
    return found;
}

} // namespace quintrel
