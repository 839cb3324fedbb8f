// Melting temperature of a two-state duplex under the solution conditions:
// a salt correction of the 1 M Na+ nearest-neighbour totals, then the
// formamide and DMSO shifts.
#pragma once

#include "thermo/Conditions.hpp"

namespace quintrel {

// A duplex as the melting-temperature formulas see it.
struct TDuplexTotals {
    double Enthalpy = 0.0;         // kcal/mol, initiation and symmetry included
    double Entropy = 0.0;          // cal/(K mol) in 1 M Na+, likewise
    long double StrandConc = 0.0L; // C of R ln C, mol/L: the strand concentration,
                                   // a quarter of it for two different strands
    int Length = 0;                // base pairs
    double FractionGC = 0.0;       // G.C pairs over Length
};

// Melting temperature, degrees Celsius, in the salt of `Conditions`:
// - standard: Tm = 1000 dH / (dS + 0.368 N ln[Na+] + R ln C) (the models' own);
// - santalucia2004: the same with N - 1 (SantaLucia & Hicks 2004, Annu. Rev.
//   Biophys. Biomol. Struct. 33:415);
// - owczarzy2004: 1/Tm = 1/Tm(1 M) + (4.29 fGC - 3.95) 1e-5 ln[Na+]
//   + 9.40e-6 ln^2[Na+] (Owczarzy et al. 2004, Biochemistry 43:3537, eq. 22);
// - owczarzy2008: 1/Tm = 1/Tm(1 M) + a + b ln[Mg] + fGC (c + d ln[Mg])
//   + (e + f ln[Mg] + g ln^2[Mg]) / (2 (N - 1)), [Mg] the free Mg2+, with a,
//   d and g corrected for monovalent ions in the mixed range (Owczarzy et al.
//   2008, Biochemistry 47:5336).
// R is the suite's 1.987 cal/(K mol); kelvin = Celsius + 273.15.
double SaltCorrectedTm(const TDuplexTotals &Duplex, const TConditions &Conditions);

// Shift of a melting temperature by the denaturants, degrees Celsius:
// formamide -0.65 per % (linear) or (0.453 fGC - 2.88) [FA] with [FA] in
// mol/L = % x 10 x 1.13 / 45.04 (Blake & Delcourt 1996, Nucleic Acids Res.
// 24:2095); DMSO -DMSOFactor per % (von Ahsen et al. 2001, Clin. Chem.
// 47:1956: 0.75).
double SolventShift(const TConditions &Conditions, double FractionGC);

// Formamide in mol/L from % v/v (density 1.13 g/mL, 45.04 g/mol).
double FormamideMolar(double Percent);

// The melting temperature under every condition: SaltCorrectedTm, shifted
// by SolventShift when a denaturant is present (so that a solution without
// any gives the very bits of the salt formula).
double ConditionedTm(const TDuplexTotals &Duplex, const TConditions &Conditions);

// The same shift on a melting temperature that a model computed in its own
// way (the empirical and single-base models).
double WithSolvent(double Tm, const TConditions &Conditions, double FractionGC);

} // namespace quintrel
