// The computation of the `oligo` command: one model, one sequence, the
// key/value lines it prints.
#pragma once

#include "cli/OligoParam.hpp"

#include <ostream>

namespace quintrel {

// Evaluates the oligo of `Parameters` and writes its lines to `Out`: IoError
// or InputError for an energy file that cannot be used, UsageError when the
// duplex has no melting temperature (one at or below absolute zero).
void RunOligo(const TOligoParameters &Parameters, std::ostream &Out);

} // namespace quintrel
