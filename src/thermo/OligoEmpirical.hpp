// Empirical melting temperature from GC fraction, length and sodium; no
// energies and no energy file.
#pragma once

#include "thermo/OligoModel.hpp"

namespace quintrel {

class TOligoEmpirical : public TOligoclass {
public:
    TOligoEmpirical();

    void ReadEnergies() override {}
    void SaveEnergies() override {}
    double GetEntropy() override { return 0.0; }
    double GetEnthalpy() override { return 0.0; }
    double GetGibbs() override { return 0.0; }
    // Tm = 81.5 + 7.2092804 ln[Na+] + 41 xGC - 500 / length, degrees Celsius;
    // kept in FTm. UsageError for an empty oligo or a non-positive sodium.
    double GetTm() override;
    double Tm() const { return FTm; }
};

} // namespace quintrel
