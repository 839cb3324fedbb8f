// What `oligo` prints for its parameters, for the module's oligo(): the
// program's own evaluation, its lines written to a stream.
#pragma once

#include "cli/OligoParam.hpp"

#include <ostream>

namespace quintrel::python {

// Writes the key<TAB>value lines oligo prints for `Parameters` to `Out`.
// IoError for an energy file that cannot be read.
void RunOligo(const TOligoParameters &Parameters, std::ostream &Out);

} // namespace quintrel::python
