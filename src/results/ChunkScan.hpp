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
// put in a run only where the state machine would take it as a site line
// of that shape and accept its probe: after a title, its length and path
// lines are left to the state machine, and a run before the chunk's first
// title is marked not sure.
void ScanChunk(TChunk &Chunk, const TScanRules &Rules);

} // namespace quintrel
