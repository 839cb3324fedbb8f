// The solution a duplex melts in: cations, denaturants and the corrections
// that carry a 1 M Na+ melting temperature over to them. One value of this
// type travels from the command line to the models; its field names are the
// parameter names that oligo and kef share (-NA, -MG, -DNTP, ...), and so are
// the names in its messages.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quintrel {

enum class TSaltCorrection : std::uint8_t {
    scStandard,       // dS += 0.368 N ln[Na+], N the length (the models' own formula)
    scSantaLucia2004, // dS += 0.368 (N - 1) ln[Na+]
    scOwczarzy2004,   // 1/Tm shifted by fGC, ln[Na+] and ln^2[Na+]
    scOwczarzy2008    // Mg2+ with or without monovalent ions, by their ratio
};

enum class TFormamideCorrection : std::uint8_t {
    fcLinear,   // -0.65 degrees C per % v/v
    fcBlake1996 // (0.453 fGC - 2.88) degrees C per mol/L
};

struct TConditions {
    double Na = 0.115; // monovalent cations (Na+, K+), mol/L
    double Mg = 0.0;   // Mg2+ as added, mol/L
    double DNTP = 0.0; // dNTP, mol/L; each binds one Mg2+
    TSaltCorrection SaltCorrection = TSaltCorrection::scStandard;
    double Formamide = 0.0; // % v/v
    TFormamideCorrection FormamideCorrection = TFormamideCorrection::fcLinear;
    double DMSO = 0.0;        // % v/v
    double DMSOFactor = 0.75; // degrees C per % v/v (von Ahsen et al. 2001)
    // Degrees Celsius at which the free energy and the fraction bound are
    // wanted; none when only the melting temperature is.
    std::optional<double> Temperature;

    bool operator==(const TConditions &) const = default;
};

// Cations below this concentration (mol/L) put a logarithm of the salt
// corrections so far outside the range they were fitted on (about 0.01 to
// 1 M) that the melting temperature loses its meaning.
inline constexpr double LowestCation = 1e-4;
// Strand concentrations below this (mol/L) likewise: probes and primers are
// used at nanomolar to micromolar amounts.
inline constexpr double LowestStrandConc = 1e-12;

// Free Mg2+, mol/L: what the dNTP leave unbound (Mg - dNTP, at least 0), as
// MELTING and primer3 take it.
double FreeMg(const TConditions &Conditions);

// The form of Owczarzy et al. (2008) that the ratio sqrt[Mg2+]/[Mon+]
// selects: below 0.22 the monovalent correction of 2004, from 0.22 to 6 the
// mixed form, from 6 on (or without monovalent ions) Mg2+ alone.
enum class TMagnesiumRegime : std::uint8_t { mrMonovalent, mrMixed, mrMagnesium };
TMagnesiumRegime MagnesiumRegime(const TConditions &Conditions);

// Whether the correction takes the logarithm of the monovalent ions.
bool UsesMonovalent(const TConditions &Conditions);

// UsageError, naming the parameter, for a value out of its range or a
// combination no correction can compute: a concentration below zero or
// below the lowest that enters a logarithm, Mg2+ or dNTP without the
// correction that takes them, formamide or DMSO outside 0..100 %, a
// temperature at or below absolute zero.
void CheckConditions(const TConditions &Conditions);
// The same for the strand concentration (mol/L) of the models that take it.
void CheckStrandConc(double Conc);
// UsageError saying why, for a model whose melting temperature has its own
// sodium term (`Model` names it): only the standard correction applies.
void CheckOwnSodiumTerm(const TConditions &Conditions, std::string_view Model);

// The names the command lines take, in lower case, and back.
std::string_view SaltCorrectionName(TSaltCorrection Correction);
std::string_view FormamideCorrectionName(TFormamideCorrection Correction);
std::optional<TSaltCorrection> SaltCorrectionNamed(std::string_view Name);
std::optional<TFormamideCorrection> FormamideCorrectionNamed(std::string_view Name);

} // namespace quintrel
