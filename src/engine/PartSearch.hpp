// Candidate search of one probe by its part seeds (PartSeeds.hpp): the sites
// with at most m mismatches, handed on in the order the word votes of
// HashProbe would hand the same sites on, so that the results are the same
// bytes whichever search found them.
#pragma once

#include "engine/SeedIndex.hpp"
#include "engine/SiteLists.hpp"
#include "hybrid/RunTypes.hpp"

#include <cstdint>
#include <string>
#include <string_view>

namespace quintrel {

// What the votes path would do with the probe: its word size and votes
// needed (CalculateWordSize, CalculateHitCutoff), the mismatches allowed and
// the strands searched.
struct TPartQuery {
    std::int32_t Mismatches = 0;
    std::int32_t WordSize = 0;
    std::int32_t HitCutoff = 0;
    TStrand Strand = TStrand::tsboth;
};

// Appends to Sites every start of Probe (A, C, G, T only) in Target, indexed
// in Index with the shapes SeedShapes gives for the probe, whose window has
// at most Query.Mismatches mismatches and would collect Query.HitCutoff word
// votes: positions and strands as HashProbe gives them, in its order.
void PartSeedProbe(const TSeedIndex &Index, std::string_view Target, const std::string &Probe,
                   const TPartQuery &Query, TSitesList &Sites);

} // namespace quintrel
