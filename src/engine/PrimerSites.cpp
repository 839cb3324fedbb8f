// Primer sites with their energies, over the primer scan and the mismatch model.
#include "engine/PrimerSites.hpp"

#include "engine/SeedSearch.hpp"
#include "engine/SiteTables.hpp"
#include "hybrid/DegenerateSites.hpp"
#include "sequence/Iupac.hpp"
#include "thermo/OligoMismatch.hpp"
#include "thermo/OligoModel.hpp"

namespace quintrel {

namespace {

// Energies one thread remembers, over all its primers, before it forgets
// them all: about 100 bytes each, so some 13 MB at most.
constexpr std::size_t kMaxRemembered = std::size_t{1} << 17;

// The partner strand of a forward-strand window, 5'->3', as the probe search
// writes a site: a letter that is no code becomes "X", which pairs with nothing.
std::string PartnerOf(std::string_view window, bool plus) {
    if (!plus)
        return std::string(window);
    std::string partner(window.rbegin(), window.rend());
    for (char &c : partner) {
        const char complement = IupacComplement(c);
        c = complement != '\0' ? complement : 'X';
    }
    return partner;
}

} // namespace

TPrimerPlan::TPrimerPlan(std::vector<std::string> Primers, const TPrimerRules &Rules)
    : FPrimers(std::move(Primers)), FRules(Rules) {
    std::vector<bool> wanted;
    for (const std::string &primer : FPrimers) {
        const auto len = static_cast<std::int32_t>(primer.size());
        std::string why;
        if (len <= Rules.Mismatches)
            why = std::to_string(Rules.Mismatches) + " mismatches leave no seed word in its " +
                  std::to_string(len) + " bases";
        else if (primer.size() > MaxOligoLength)
            why = "it has " + std::to_string(len) + " bases, more than the " +
                  std::to_string(MaxOligoLength) + " the energy model takes";
        wanted.push_back(why.empty());
        FWhy.push_back(std::move(why));
    }
    FScan = std::make_unique<TPrimerScan>(FPrimers, wanted, Rules.Mismatches, Rules.ThreePrime);
}

TPrimerSiteFinder::TPrimerSiteFinder(const TPrimerPlan &Plan, const std::string &NNFile,
                                     const std::string &NNInitFile)
    : FPlan(Plan), FDna(NNFile, NNInitFile), FEnergies(2 * Plan.Count()) {}

const TPrimerSiteFinder::TEnergy &TPrimerSiteFinder::Energy(std::uint32_t Primer,
                                                            std::string_view Window, bool Plus) {
    TEnergies &known = FEnergies[2 * Primer + (Plus ? 0 : 1)];
    if (const auto it = known.find(Window); it != known.end())
        return it->second;
    if (++FRemembered > kMaxRemembered) {
        for (TEnergies &energies : FEnergies)
            energies.clear();
        FRemembered = 1;
    }
    TEnergy energy;
    const std::string site = PartnerOf(Window, Plus);
    // A site with a letter that is no code pairs nowhere, as in the probe search.
    if (site.find('X') == std::string::npos) {
        // Scored as the probe search scores a site, the Tm as its sites table gives it.
        const TPrimerRules &rules = FPlan.Rules();
        TOligoMismatch &oligo = FDna.OligoMismatch();
        const std::string primer = ScoredProbe(oligo, FPlan.Primer(Primer), site);
        oligo.SetOligonucleotide(primer);
        oligo.SetComplement(site);
        oligo.SetCheckEnds(true);
        oligo.CheckPairingProperties();
        energy.G = oligo.GetGibbs();
        energy.Kept = energy.G < rules.GCutoff;
        if (energy.Kept) {
            TSiteRow row;
            row.Site = site;
            SiteThermodynamics(oligo, primer, rules.Conditions, rules.Conc, row);
            energy.Tm = row.Tm;
        }
    }
    return known.emplace(std::string(Window), energy).first->second;
}

void TPrimerSiteFinder::Find(std::string_view Bases, std::int64_t From, std::int64_t To,
                             std::vector<TPrimerSite> &Sites) {
    FRaw.clear();
    FPlan.Scan().Scan(Bases, From, To, FRaw);
    for (const TScanSite &raw : FRaw) {
        const std::size_t len = FPlan.Primer(raw.Primer).size();
        const TEnergy &energy =
            Energy(raw.Primer, Bases.substr(static_cast<std::size_t>(raw.Start), len), raw.Plus);
        if (!energy.Kept)
            continue;
        Sites.push_back(TPrimerSite{raw.Start + 1, raw.Start + static_cast<std::int64_t>(len),
                                    raw.Plus, raw.Mismatches, energy.G, energy.Tm, raw.Primer});
    }
}

} // namespace quintrel
