// Readers of the two lists a hybridization run was made with: the target list
// (one target sequence path per line) and the probe file (a plain list or
// FASTA with names, read as kef reads it).
#pragma once

#include "hybrid/RunTypes.hpp"
#include "results/TableParameters.hpp"

#include <string>
#include <vector>

namespace quintrel {

// Appends every non-empty line of the file `DNAListFileName` to `DNAFileList`,
// as read (a line of blanks is an entry; a CR LF line end counts as a line
// end, as in the engine's reader). Throws IoError.
void ReadDNAList(TTableparameters &TableParameters);

// Replaces `Probes` with the probes of the file `ProbeFile`: every line of a
// plain list, empty lines included, as read (CR LF line ends as in the
// engine's reader), or the sequences of a FASTA file. `Names`, when given,
// gets one name per probe (empty strings for a plain list). Throws IoError,
// and InputError for a bad FASTA record.
void ReadProbes(const TTableparameters &TableParameters, TProbes &Probes,
                std::vector<std::string> *Names = nullptr);

} // namespace quintrel
