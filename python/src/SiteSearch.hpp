// The searches of the Python module: probes and targets as Python holds them
// (sequences in memory or paths), kef's parameters as its command line takes
// them, and the sites table back as columns. Nothing here touches Python, so
// the whole search runs without the interpreter's lock.
#pragma once

#include "hybrid/RunTypes.hpp"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace quintrel::python {

// Probes in memory (Sequences, with Names when named) or a probe file (File,
// read as kef reads it, a plain list or FASTA).
struct TProbeInput {
    TProbes Sequences;
    std::vector<std::string> Names; // empty, or one per sequence
    std::string File;
};

// Targets as paths (each a sequence file, as a line of kef's target list) or
// as named sequences held in memory (each one target of one record).
struct TTargetInput {
    std::vector<std::string> Paths;
    std::vector<std::pair<std::string, std::string>> Sequences; // name, bases
    bool InMemory = false;
};

// The sites table by columns. Names, records and probes are stored once and
// referred to by index, as most rows repeat them.
struct TSiteColumns {
    std::vector<std::string> TargetNames; // by target index: path or name
    std::vector<std::string> RecordNames; // distinct record names
    TProbes Probes;                       // by probe index
    std::vector<std::string> ProbeNames;  // by probe index; empty strings when unnamed
    std::vector<std::int32_t> Target, Record, ProbeIndex, Mismatches;
    std::vector<char> Strand;
    std::vector<std::int64_t> Start, End;
    std::vector<std::string> Site;
    std::vector<double> G, Tm;
    bool WithTemperature = false; // a temperature was given: GibbsT and Bound are filled
    std::vector<double> GibbsT, Bound;
    std::vector<std::string> Warnings; // what kef prints after "Warning: "
};

// Searches as kef does with `Options` (name/value pairs of kef's command
// line, such as "-MISMATCHES", "2") and returns the rows of its sites table,
// every figure as the table prints it (two decimals; four for the fraction
// bound).
// The energy files not named in Options are found as kef finds them.
// Throws UsageError for bad options or in-memory input that kef could not
// have read from a file, InputError and IoError as kef does.
TSiteColumns SearchSites(const TProbeInput &Probes, const TTargetInput &Targets,
                         const std::vector<std::string> &Options);

// Runs kef on a database (Options hold -DATABASE and the outputs to write,
// such as -COVERAGEFILE) for the probes; returns kef's warnings. The files
// are written as kef writes them.
std::vector<std::string> DatabaseRun(const TProbeInput &Probes,
                                     const std::vector<std::string> &Options);

// Runs kef's in-silico PCR for its whole command line (Options hold -PAIRS,
// -TARGETLIST or -DATABASE and the outputs to write); returns kef's warnings.
std::vector<std::string> PairsRun(const std::vector<std::string> &Options);

} // namespace quintrel::python
