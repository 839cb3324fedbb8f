// The primer-pair mode of kef, an in-silico PCR: every pair of a pairs file
// against every record of every target, with a product table, product FASTA
// and a summary per pair.
#pragma once

#include "engine/Amplicons.hpp"
#include "engine/DatabaseRun.hpp"
#include "engine/RunDriver.hpp"
#include "sequence/PairFile.hpp"

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace quintrel {

// What the pair mode adds to a run's parameters.
struct TPairParameters {
    std::string PairsFile;
    std::int32_t ThreePrime = 0; // bases at each primer's 3' end that must pair
    TLengthWindow Window;
    std::string AmpliconFile;  // product table; empty: not written
    std::string AmpliconFasta; // product bases; empty: not written
    // A record is searched in pieces of this many bases, so that every
    // thread helps with a genome; a database record is one piece.
    std::int64_t PieceBases = std::int64_t{1} << 20;
};

// What a pair made over the whole run.
struct TPairTally {
    std::int64_t Products = 0;
    std::int64_t Records = 0; // records with at least one product
};

struct TPairSummary {
    std::vector<TPairTally> Pairs; // in pair order
    std::int64_t Records = 0;      // records searched (those with bases)
};

// Searches both primers of every pair in every record of the targets of
// `Run.DNAFileList`, or of the database `Database.DatabaseFile` when it is
// named, with the run's mismatches, free energy cutoff, conditions and
// threads (both strands), pairs their sites into products and writes the
// outputs named in `Pairs` and, for a database, the coverage table of
// `Database.CoverageFile`: one row set per pair, a record counted at k when
// the best of its products has k mismatches at its worse primer. The files
// are all complete, or none is left. An output that names an input of the
// run or another output is refused (IoError) before anything is read in
// full. Progress lines and warnings go to Out; failures are thrown
// (IoError, InputError). The bytes written do not depend on the number of
// threads.
TPairSummary RunPairs(const std::vector<TPrimerPair> &PairList, const TKEFparameters &Run,
                      const TPairParameters &Pairs, const TDatabaseOptions &Database,
                      std::ostream &Out);

} // namespace quintrel
