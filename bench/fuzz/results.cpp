// Fuzzes the results-file reader the way sorvel runs it: either form of the
// results file against a fixed probe file and target list, then the global
// table written to a device so that no file is left behind.
#include "FuzzFile.hpp"

#include "results/GlobalTable.hpp"
#include "results/ResultsParser.hpp"
#include "text/Errors.hpp"

#include <ostream>

using namespace quintrel;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    static fuzz::ScratchFile input("results");
    // The lists of the seed runs: a probe list with an empty line and the two
    // sentinel probes, and a target list with an empty line between entries.
    static const TProbes probes = {"GACGTACGTAC", "GGGGCCCCAA", "", "XTTTTTTTTT", "EACGT"};
    TTableparameters params;
    params.KEFFileName = input.Put(data, size);
    params.GlobalFile = "/dev/null";
    // The last byte also picks the cell format, so all three get exercised.
    params.SitesGlobal = static_cast<TGlobalInfo>(size > 0 ? data[size - 1] % 3 : 0);
    *params.DNAFileList = {"seqs/one.fa", "seqs/two.fa", "seqs/three.fa"};
    TGlobalTable table;
    std::ostream sink(nullptr);
    try {
        ParseResults(params, table, probes, sink);
        SaveGlobalTable(table, params, probes);
    } catch (const Error &) {
        // Refusing bad input with a named error is the wanted outcome.
    }
    return 0;
}
