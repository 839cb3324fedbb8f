// Free energy and fraction bound of a two-state duplex at a temperature.
#include "thermo/DuplexEquilibrium.hpp"

#include "thermo/OligoModel.hpp"

#include <cmath>

namespace quintrel {

double GibbsAt(const TDuplexTotals &Duplex, double Tm, double Celsius) {
    const long double kelvin = Celsius + T_O;
    const long double entropy =
        Duplex.Enthalpy * 1000.0L / (Tm + T_O) - R * std::log(Duplex.StrandConc);
    return static_cast<double>(Duplex.Enthalpy - kelvin * entropy / 1000.0L);
}

// ln(C K) = 1000 dH / R (1/Tm - 1/T): the strand term cancels against dS'.
double FractionBound(const TDuplexTotals &Duplex, double Tm, double Celsius) {
    const long double lnCK =
        Duplex.Enthalpy * 1000.0L / R * (1.0L / (Tm + T_O) - 1.0L / (Celsius + T_O));
    return static_cast<double>(1.0L / (1.0L + std::exp(-lnCK / 2.0L)));
}

} // namespace quintrel
