// Readers of the two lists a hybridization run was made with: the target list
// (one target sequence path per line) and the probe file (one probe per line).
#pragma once

#include "hybrid/RunTypes.hpp"
#include "results/TableParameters.hpp"

namespace quintrel {

// Appends every non-empty line of the file `DNAListFileName` to `DNAFileList`,
// as read (a line of blanks is an entry; a CR LF line end counts as a line
// end, as in the engine's reader). Throws IoError.
void ReadDNAList(TTableparameters &TableParameters);

// Replaces `Probes` with every line of the file `ProbeFile`, empty lines
// included, as read (CR LF line ends as in the engine's reader). Throws IoError.
void ReadProbes(const TTableparameters &TableParameters, TProbes &Probes);

} // namespace quintrel
