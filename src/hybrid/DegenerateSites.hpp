// The plain probe that stands for a degenerate probe at one site, so that a
// site's free energy and melting temperature are those of a probe made of
// A, C, G and T.
#pragma once

#include <string>
#include <string_view>

namespace quintrel {

class TOligoMismatch;

// The probe with every letter in upper case and each degenerate position
// (IUPAC code, PairingRule.hpp) resolved against the site (partner strand
// 5'->3', facing the probe as Compare pairs them):
// - a position that pairs takes the base of its code that pairs, so that a
//   perfect site is scored exactly as the plain probe that matches it;
// - a position that pairs with nothing (a mismatch, or a site letter other
//   than A, C, G, T) takes the base of its code that gives the duplex the
//   lowest free energy under Model. Such positions are settled one after
//   the other from the 5' end, the later ones held meanwhile at their code's
//   first base in the order A, C, G, T; a tie keeps the earlier base.
// Model is left holding the last duplex it scored. A plain upper-case probe
// comes back as it is.
std::string ScoredProbe(TOligoMismatch &Model, std::string_view Probe, std::string_view Site);

} // namespace quintrel
