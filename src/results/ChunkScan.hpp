// The first reading of a chunk of a results file's body, done on whichever
// thread read the chunk: site lines of the common shape whose probe is the
// list's are condensed into runs, and every other line is left for the
// state machine, which takes the chunks back in file order.
#pragma once

#include "hybrid/RunTypes.hpp"
#include "results/ResultsChunks.hpp"

namespace quintrel {

struct TScanRules {
    const TProbes *Probes = nullptr;
    bool NewFormat = false;
    TGlobalInfo Cells = TGlobalInfo::matchonly; // what a cell of the table counts
    bool KeepDescs = false;                     // fill TChunk::Descs
};

// Fills the pieces, cells (and records) of `Chunk` from its text. A line is
// put in a run where the state machine would take it as a site line of that
// shape and accept its probe, if it stands in a target's site lines: which
// it does is only known when the chunks are taken back in order (a title's
// path may read as a site line too).
void ScanChunk(TChunk &Chunk, const TScanRules &Rules);

} // namespace quintrel
