// Resolution of degenerate probe letters against a site.
#include "hybrid/DegenerateSites.hpp"

#include "sequence/PairingRule.hpp"
#include "thermo/OligoMismatch.hpp"

#include <cstddef>
#include <vector>

namespace quintrel {

namespace {
double DuplexGibbs(TOligoMismatch &model, const std::string &probe, const std::string &site) {
    model.SetOligonucleotide(probe);
    model.SetComplement(site);
    model.SetCheckEnds(true);
    model.CheckPairingProperties();
    return model.GetGibbs();
}
} // namespace

std::string ScoredProbe(TOligoMismatch &Model, std::string_view Probe, std::string_view Site) {
    std::string scored(Probe);
    if (IsPlainProbe(Probe))
        return scored;
    const std::size_t len = Probe.size();
    std::vector<std::size_t> open; // positions whose code pairs with nothing here
    for (std::size_t i = 0; i < len; ++i) {
        const unsigned set = ProbeBaseSet(Probe[i]);
        if (set == 0)
            continue; // no code: kept as written, it pairs with nothing
        // Probe letter i faces site letter len - 1 - i (Compare's alignment).
        const std::size_t facing = len - 1 - i;
        const unsigned paired = facing < Site.size() ? set & PartnerBaseSet(Site[facing]) : 0u;
        if (paired != 0) {
            scored[i] = BaseOfSet(paired);
        } else {
            scored[i] = BaseOfSet(set & (~set + 1)); // lowest bit: first base in A, C, G, T
            if (BaseSetSize(set) > 1)
                open.push_back(i);
        }
    }
    if (open.empty())
        return scored;
    const std::string site(Site);
    double bestG = DuplexGibbs(Model, scored, site); // of the probe as it stands
    for (std::size_t i : open) {
        const unsigned set = ProbeBaseSet(Probe[i]);
        char best = scored[i];
        for (unsigned bit = 1; bit <= 8; bit <<= 1) {
            if ((set & bit) == 0 || BaseOfSet(bit) == best)
                continue;
            scored[i] = BaseOfSet(bit);
            const double g = DuplexGibbs(Model, scored, site);
            if (g < bestG)
                bestG = g, best = scored[i];
        }
        scored[i] = best;
    }
    return scored;
}

} // namespace quintrel
