// Types shared by the engine, the results format and the parser.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace quintrel {

// Strands of each target that a run searches.
enum class TStrand : std::uint8_t { tsDirect, tsComplementary, tsboth };

// Which accepted sites reach the results file: exactly `Mismatches`, at most
// `Mismatches`, every site under the energy cutoff, or none.
enum class TAllowed : std::uint8_t { onlydefined, minorequal, allsites, none };

// Keep every accepted site of a probe in a target, or only the most stable one.
enum class TResultStorage : std::uint8_t { rsAllSites, rsMoreStableSite };

// Layout of the results file: five fields per site, or three under a box header.
enum class TResultsFormat : std::uint8_t { rfDetailed, rfCompressed };

// Width of the box that heads the compressed form: its frame lines are this
// many "#" (a reader tells the two forms apart by the first line), and its
// title lines are padded to it.
inline constexpr std::size_t kResultsBoxWidth = 63;

// Cell of the global table: hybridizes or not, number of sites, paired bases.
enum class TGlobalInfo : std::uint8_t { matchonly, totalsites, totalbases };

// Probe sequences in probe-file order, index 0 first.
using TProbes = std::vector<std::string>;

} // namespace quintrel
