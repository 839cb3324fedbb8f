// A two-state duplex away from its melting temperature: the free energy and
// the fraction of strands bound at a given temperature, under the same
// conditions that gave the melting temperature.
#pragma once

#include "thermo/SaltCorrection.hpp"

namespace quintrel {

// Free energy of duplex formation at `Celsius`, kcal/mol:
// dG(T) = dH - T dS', where dS' = 1000 dH / Tm - R ln C is the entropy that
// puts the melting temperature `Tm` (degrees Celsius, as ConditionedTm gives
// it) where the conditions put it. With the standard correction and no
// denaturant, dS' is the salt-corrected entropy itself.
double GibbsAt(const TDuplexTotals &Duplex, double Tm, double Celsius);

// Fraction of the strands bound at `Celsius`, 0 to 1, as primer3 gives it:
// 1 / (1 + sqrt(1 / (C K))), K = exp(-dG(T) / RT), C the strand term of
// TDuplexTotals. It is exactly 1/2 at Tm and falls as the temperature rises.
double FractionBound(const TDuplexTotals &Duplex, double Tm, double Celsius);

} // namespace quintrel
