// The empirical melting-temperature model (no energies).
#include "thermo/OligoEmpirical.hpp"

#include "thermo/SaltCorrection.hpp"

#include <cmath>

namespace quintrel {

TOligoEmpirical::TOligoEmpirical() = default;

// 7.2092804 is the model's stored sodium coefficient (16.6 / ln 10, rounded).
// The GC and length terms are double, the sodium term long double.
double TOligoEmpirical::GetTm() {
    CheckTmConditions(false);
    CheckOwnSodiumTerm(FConditions, "EMPIRICAL");
    const double gcTerm = 41.0 * GetXGC();
    const long double sodiumTerm =
        81.5L + 7.2092804L * std::log(static_cast<long double>(FConditions.Na));
    const double lengthTerm = 500.0 / FLength;
    FTm = WithSolvent(static_cast<double>(sodiumTerm + gcTerm - lengthTerm), FConditions, GetXGC());
    return FTm;
}

} // namespace quintrel
