// The run sequence of the results parser program: banner, command line,
// target list and probes, results file, summary report, global table.
#pragma once

#include <cstdint>
#include <ostream>

namespace quintrel {

enum class TRunEnd : std::uint8_t {
    Finished,        // the global table was written
    CommandLineStop, // no parameters, a missing one or an unknown name: help printed
};

void PrintBanner(std::ostream &Out);

// Runs the whole sequence, printing on `Out`. Throws ParseStop when the
// results file does not fit the lists, InputError for malformed content and
// IoError for files that cannot be read or created.
TRunEnd RunSorvel(int argc, const char *const argv[], std::ostream &Out);

} // namespace quintrel
