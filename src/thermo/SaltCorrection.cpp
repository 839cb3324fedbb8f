// Salt corrections and denaturant shifts of the melting temperature.
#include "thermo/SaltCorrection.hpp"

#include "text/Errors.hpp"
#include "thermo/OligoModel.hpp"

#include <cmath>

namespace quintrel {

namespace {

// Corrections on the entropy: dS += 0.368 Steps ln[Na+]. The corrected
// entropy is rounded to double, the rest is carried in long double.
double EntropyCorrectedTm(const TDuplexTotals &d, long double Steps, double Na) {
    // At [Na+] = 0.05 M with 20 steps, the entropy changes by 0.368 * 20 * ln 0.05 ≈ -22.05.
    const double dS =
        static_cast<double>(d.Entropy + 0.368L * Steps * std::log(static_cast<long double>(Na)));
    const long double denominator = dS + R * std::log(d.StrandConc);
    return static_cast<double>((d.Enthalpy * 1000.0) / denominator - T_O);
}

// 1/Tm(1 M Na+), 1/K.
long double InverseTm1M(const TDuplexTotals &d) {
    return (d.Entropy + R * std::log(d.StrandConc)) / (d.Enthalpy * 1000.0L);
}

long double Owczarzy2004Term(double FractionGC, double Na) {
    const long double lnNa = std::log(static_cast<long double>(Na));
    return (4.29e-5L * FractionGC - 3.95e-5L) * lnNa + 9.40e-6L * lnNa * lnNa;
}

// The Mg2+ term of 1/Tm; in the mixed range a, d and g follow [Mon+].
long double Owczarzy2008Term(const TDuplexTotals &d, const TConditions &c, bool Mixed) {
    long double a = 3.92e-5L, dd = 1.42e-5L, g = 8.31e-5L;
    const long double b = -9.11e-6L, cc = 6.26e-5L, e = -4.82e-4L, f = 5.25e-4L;
    if (Mixed) {
        const long double lnMon = std::log(static_cast<long double>(c.Na));
        a *= 0.843L - 0.352L * std::sqrt(static_cast<long double>(c.Na)) * lnMon;
        dd *= 1.279L - 4.03e-3L * lnMon - 8.03e-3L * lnMon * lnMon;
        g *= 0.486L - 0.258L * lnMon + 5.25e-3L * lnMon * lnMon * lnMon;
    }
    // Only the Mg2+ concentration from FreeMg enters this logarithm.
    const long double lnMg = std::log(static_cast<long double>(FreeMg(c)));
    return a + b * lnMg + d.FractionGC * (cc + dd * lnMg) +
           (e + f * lnMg + g * lnMg * lnMg) / (2.0L * (d.Length - 1));
}

double InverseCorrectedTm(const TDuplexTotals &d, const TConditions &c) {
    long double term = 0.0L;
    // Only the 2008 correction consults the Mg2+ regime; the 2004 correction always takes the
    // monovalent term.
    const TMagnesiumRegime regime = c.SaltCorrection == TSaltCorrection::scOwczarzy2008
                                        ? MagnesiumRegime(c)
                                        : TMagnesiumRegime::mrMonovalent;
    if (regime == TMagnesiumRegime::mrMonovalent)
        term = Owczarzy2004Term(d.FractionGC, c.Na);
    else
        term = Owczarzy2008Term(d, c, regime == TMagnesiumRegime::mrMixed);
    // The terms add to 1/Tm at 1 M Na+, and inverting the sum gives kelvin, which is turned to
    // Celsius.
    return static_cast<double>(1.0L / (InverseTm1M(d) + term) - T_O);
}

} // namespace

double SaltCorrectedTm(const TDuplexTotals &Duplex, const TConditions &Conditions) {
    switch (Conditions.SaltCorrection) {
    case TSaltCorrection::scStandard:
        // The standard correction counts Length steps, and SantaLucia 2004 counts one fewer.
        return EntropyCorrectedTm(Duplex, Duplex.Length, Conditions.Na);
    case TSaltCorrection::scSantaLucia2004:
        return EntropyCorrectedTm(Duplex, Duplex.Length - 1, Conditions.Na);
    case TSaltCorrection::scOwczarzy2004:
    case TSaltCorrection::scOwczarzy2008:
        // Both inverse corrections are checked here, though only the 2008 term divides by Length -
        // 1.
        if (Duplex.Length < 2)
            throw UsageError("the salt correction needs a duplex of 2 base pairs or more");
        return InverseCorrectedTm(Duplex, Conditions);
    }
    // Reached only for a value outside the listed corrections.
    return 0.0;
}

double FormamideMolar(double Percent) {
    // Converts percent by volume to mol/L with a density of 1.13 g/mL and a molar mass of 45.04
    // g/mol, so 10% gives 113 / 45.04 ≈ 2.51 M.
    return Percent * 10.0 * 1.13 / 45.04;
}

double SolventShift(const TConditions &Conditions, double FractionGC) {
    double shift = 0.0;
    if (Conditions.Formamide > 0.0) {
        if (Conditions.FormamideCorrection == TFormamideCorrection::fcLinear)
            shift -= 0.65 * Conditions.Formamide;
        else
            shift += (0.453 * FractionGC - 2.88) * FormamideMolar(Conditions.Formamide);
    }
    if (Conditions.DMSO > 0.0)
        shift -= Conditions.DMSOFactor * Conditions.DMSO;
    return shift;
}

double WithSolvent(double Tm, const TConditions &Conditions, double FractionGC) {
    if (Conditions.Formamide > 0.0 || Conditions.DMSO > 0.0)
        return Tm + SolventShift(Conditions, FractionGC);
    return Tm;
}

double ConditionedTm(const TDuplexTotals &Duplex, const TConditions &Conditions) {
    // The salt correction is applied first, and the solvent shift is added to its result.
    return WithSolvent(SaltCorrectedTm(Duplex, Conditions), Conditions, Duplex.FractionGC);
}

} // namespace quintrel
