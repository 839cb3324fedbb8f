// Fuzzes the probe-file and target-list readers of both programs with the
// same bytes; the two programs must read the same entries from one file.
#include "FuzzFile.hpp"

#include "engine/RunDriver.hpp"
#include "results/ListReaders.hpp"
#include "sequence/ProbeFile.hpp"
#include "text/Errors.hpp"

#include <cstdlib>

using namespace quintrel;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    static fuzz::ScratchFile input("lists");
    const std::string &path = input.Put(data, size);

    TKEFparameters kef;
    kef.DNAListFileName = path;
    kef.ProbeFile = path;
    TTableparameters table;
    table.DNAListFileName = path;
    table.ProbeFile = path;
    TProbes kefProbes, tableProbes;
    TKEFparameters sequences;
    try {
        ReadDNAList(kef);
        ReadProbes(kef, kefProbes);
        ReadDNAList(table);
        ReadProbes(table, tableProbes);
        ReadDNASequences(path, sequences);
    } catch (const Error &) {
        return 0;
    }
    // sorvel checks a results file against the lists kef read: any
    // difference between the readers would stop a valid run.
    if (kef.DNAFileList != *table.DNAFileList || kefProbes != tableProbes ||
        kef.ProbesCount != static_cast<std::int32_t>(kefProbes.size()))
        std::abort();
    // The plain line reader strips line ends the way the probe reader does
    // with a plain list (a FASTA probe file holds something else).
    if (!ReadProbeFile(path).Named && sequences.DNAFileList != kefProbes)
        std::abort();
    return 0;
}
