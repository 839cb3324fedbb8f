// Location of the energy files shipped with the suite.
#pragma once

#include <string>

namespace quintrel {

// Shipped data file names.
inline constexpr const char *DoubletEnergyFile = "doublet_nn.txt";
inline constexpr const char *MismatchEnergyFile = "mismatch_nn.txt";
inline constexpr const char *MismatchInitFile = "mismatch_init.txt";

// Full path of the shipped data file `name`, looked up in this order: the
// installed data folder next to the running executable (../share/quintrel/),
// the source tree's data/ folder, the configured install folder. IoError
// naming the file when none holds it.
std::string FindDataFile(const std::string &name);

} // namespace quintrel
